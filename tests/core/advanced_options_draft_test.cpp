/*
 * Checks the draft behind the advanced options, with fields chosen by pointer to member. The draft
 * is filled from the options in force and set() changes nothing else. accept() writes it back as a
 * whole, or refuses it with a message and leaves the target as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/advanced_options_draft.h"

namespace mp3tohtml {
namespace {

AdvancedOptions everythingOn() {
  AdvancedOptions o;
  o.standardLinks = o.utf8 = o.accurateInfo = o.playlist = o.recursive = o.force = true;
  o.linkPrefix = "/music/rock/";
  return o;
}

// Lets one loop set the flags without naming them. A flag missing from this list keeps its default
// in the draft, so a new one belongs here as well as in everythingOn().
constexpr bool AdvancedOptions::*kFlags[] = {&AdvancedOptions::standardLinks, &AdvancedOptions::utf8,
                                             &AdvancedOptions::accurateInfo,  &AdvancedOptions::playlist,
                                             &AdvancedOptions::recursive,     &AdvancedOptions::force};

// Compares field by field with EXPECT, so one failure doesn't hide the next. A field without a
// line here can differ unnoticed.
void expectSame(const AdvancedOptions& a, const AdvancedOptions& b) {
  EXPECT_EQ(a.standardLinks, b.standardLinks);
  EXPECT_EQ(a.linkPrefix, b.linkPrefix);
  EXPECT_EQ(a.utf8, b.utf8);
  EXPECT_EQ(a.accurateInfo, b.accurateInfo);
  EXPECT_EQ(a.playlist, b.playlist);
  EXPECT_EQ(a.recursive, b.recursive);
  EXPECT_EQ(a.force, b.force);
}

TEST(AdvancedOptionsDraft, OkStoresTheWholeDraft) {
  AdvancedOptions inForce;
  AdvancedOptionsDraft controls(inForce);
  for (bool AdvancedOptions::*flag : kFlags) controls.set(flag, true);
  controls.set(&AdvancedOptions::linkPrefix, "/music/rock/");
  EXPECT_EQ(controls.accept(inForce), std::nullopt);
  expectSame(inForce, everythingOn());
}

TEST(AdvancedOptionsDraft, DraftStartsAsTheOptionsInForceAndTouchesNothingBeforeOk) {
  const AdvancedOptions start = everythingOn();
  AdvancedOptions inForce = start;
  AdvancedOptionsDraft controls(inForce);
  expectSame(controls.options(), start);
  controls.set(&AdvancedOptions::standardLinks, false);
  controls.set(&AdvancedOptions::linkPrefix, "/other/");
  expectSame(inForce, start);
}

TEST(AdvancedOptionsDraft, RefusedPrefixStoresNothingAndSaysWhatAPrefixIs) {
  AdvancedOptions inForce;
  AdvancedOptionsDraft controls(inForce);
  // This change is valid by itself; it must be dropped together with the prefix, which lacks its
  // leading "/".
  controls.set(&AdvancedOptions::utf8, true);
  controls.set(&AdvancedOptions::linkPrefix, "music/");
  EXPECT_EQ(controls.accept(inForce),
            std::optional<std::string_view>(
                R"(A link prefix must start and end with "/", without "//", for example / or /music/rock/.)"));
  expectSame(inForce, AdvancedOptions{});
}

TEST(AdvancedOptionsDraft, ReplaceTakesInputOnlyInARecursiveRunAndKeepsItsValue) {
  AdvancedOptions inForce;
  inForce.force = true;
  AdvancedOptionsDraft controls(inForce);
  // The answer depends on the draft passed in, so it changes as soon as recursive is set, before
  // any accept().
  EXPECT_FALSE(forceTakesInput(controls.options()));
  controls.set(&AdvancedOptions::recursive, true);
  EXPECT_TRUE(forceTakesInput(controls.options()));
  EXPECT_TRUE(controls.options().force);
}

}  // namespace
}  // namespace mp3tohtml
