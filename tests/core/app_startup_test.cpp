/*
 * Checks how the program gets its directory at the start, through "Directory" later, and on a
 * refresh. A scripted dialog stands in for the user, while the files are real ones in two
 * temporary directories, home and music. runStartup() and runStartupIn() fill the same state and
 * options, and startupDone in that state decides what a cancel means: the home directory at a
 * first start, another dialog afterwards. Tests that call them twice therefore depend on the order
 * of the calls.
 */
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/posix/posix_file_system.h"
#include "ports/dialogs.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

// Answers in order; nullopt is a cancel.
class ScriptedDialogs final : public Dialogs {
 public:
  explicit ScriptedDialogs(std::deque<std::optional<ChosenFile>> script) : script_(std::move(script)) {}
  std::optional<ChosenFile> chooseFileInDirectory() override {
    ++shown;
    // A loop that asks once too often ends here as a failed test; front() on an empty deque would
    // be undefined behaviour.
    if (script_.empty()) throw std::runtime_error("dialog shown more often than scripted");
    std::optional<ChosenFile> next = script_.front();
    script_.pop_front();
    return next;
  }
  int shown = 0;

 private:
  std::deque<std::optional<ChosenFile>> script_;
};

std::vector<std::string> names(const FileList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.entries.size(); ++i) out.emplace_back(list.entries[i]);
  return out;
}

// The flags in list order, so that one comparison covers the number of entries as well.
std::vector<bool> selection(const PageOptions& options) {
  std::vector<bool> out;
  for (const MarkedExtension& e : options.markedExtensions.entries) out.push_back(e.selected);
  return out;
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    home.write("notes.txt", "notes");
    // Written in the reverse of the expected order, so "A.mp3" before "b.mp3" has to come from the
    // listing.
    music.write("b.mp3", "b");
    music.write("A.mp3", "a");
  }
  testing::TempDir home;
  testing::TempDir music;
  PosixFileSystem files;
  AppState state;
  PageOptions options;
};

TEST_F(StartupTest, FirstStartCancelTakesTheHomeDirectoryWithoutShowingTheDialogAgain) {
  // A single answer is enough: a second dialog would throw.
  ScriptedDialogs dialogs({std::nullopt});
  runStartup(state, options, dialogs, files, home.path());
  EXPECT_EQ(dialogs.shown, 1);
  EXPECT_EQ(state.directory, home.path());
  // The home directory is taken as given, without a "/" at its end, unlike a directory that comes
  // from a chosen file.
  EXPECT_NE(state.directory.back(), '/');
  EXPECT_EQ(state.directoryShown, home.path());
  EXPECT_EQ(state.listing.directory, home.path());
  EXPECT_EQ(names(state.listing), std::vector<std::string>{"notes.txt"});
  EXPECT_TRUE(state.startupDone);
}

TEST_F(StartupTest, FirstStartWithAFileTakesItsDirectoryWithTheSeparator) {
  ScriptedDialogs dialogs({ChosenFile{music.path() + "/b.mp3", "b.mp3"}});
  runStartup(state, options, dialogs, files, home.path());
  EXPECT_EQ(dialogs.shown, 1);
  // The full name less the file name: taking "b.mp3" off leaves the path with its "/".
  EXPECT_EQ(state.directory, music.path() + "/");
  EXPECT_EQ(state.directoryShown, state.directory);
  EXPECT_EQ(names(state.listing), (std::vector<std::string>{"A.mp3", "b.mp3"}));
  EXPECT_EQ(state.listing.current, -1);
  // The five default extensions, of which "html" and "htm" start out selected.
  EXPECT_EQ(selection(options), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_TRUE(state.startupDone);
}

TEST_F(StartupTest, ATypedNameThatDoesNotExistStillGivesItsDirectory) {
  ScriptedDialogs dialogs({ChosenFile{music.path() + "/no such file", "no such file"}});
  runStartup(state, options, dialogs, files, home.path());
  EXPECT_EQ(state.directory, music.path() + "/");
  // Both files of the directory are listed; the typed name itself is not added.
  EXPECT_EQ(state.listing.entries.size(), 2u);
}

// "Choose This Directory": the full name is the directory with its "/", the name empty.
TEST_F(StartupTest, TheDirectoryItselfChosenIsTaken) {
  ScriptedDialogs dialogs({ChosenFile{music.path() + "/", ""}});
  runStartup(state, options, dialogs, files, home.path());
  EXPECT_EQ(state.directory, music.path() + "/");
  EXPECT_EQ(names(state.listing), (std::vector<std::string>{"A.mp3", "b.mp3"}));
}

TEST_F(StartupTest, AFileInTheRootGivesTheRoot) {
  ScriptedDialogs dialogs({ChosenFile{"/x.mp3", "x.mp3"}});
  runStartup(state, options, dialogs, files, home.path());
  // "/x.mp3" less "x.mp3" leaves "/". The entries are not compared, as the content of the root
  // depends on the machine.
  EXPECT_EQ(state.directory, "/");
  EXPECT_EQ(state.listing.directory, "/");
}

TEST_F(StartupTest, DirectoryAgainShowsTheDialogAfterEveryCancelAndResetsTexts) {
  // This first start sets startupDone, so the three cancels scripted below each bring the dialog
  // back instead of choosing home.
  ScriptedDialogs first({std::nullopt});
  runStartup(state, options, first, files, home.path());
  // The user's own choices since: texts, and flags of positions 1 to 4.
  state.texts.title = "My Songs";
  state.texts.foot.clear();
  // The flags now read true, false, true, false, true.
  options.markedExtensions.entries[1].selected = false;
  options.markedExtensions.entries[2].selected = true;
  options.markedExtensions.entries[4].selected = true;

  ScriptedDialogs again({std::nullopt, std::nullopt, std::nullopt, ChosenFile{music.path() + "/A.mp3", "A.mp3"}});
  state.directoryShown = state.directory;
  runStartup(state, options, again, files, home.path());
  EXPECT_EQ(again.shown, 4);
  EXPECT_EQ(state.directory, music.path() + "/");
  EXPECT_EQ(names(state.listing), (std::vector<std::string>{"A.mp3", "b.mp3"}));
  const PageTexts defaults;
  EXPECT_EQ(state.texts.title, defaults.title);
  EXPECT_EQ(state.texts.head, defaults.head);
  EXPECT_EQ(state.texts.foot, defaults.foot);
  // The five defaults are appended again, not replaced, which gives ten entries.
  ASSERT_EQ(options.markedExtensions.entries.size(), 10u);
  const std::vector<std::string> texts = {"html", "htm", "shtml", "cgi", "xml", "html", "htm", "shtml", "cgi", "xml"};
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(options.markedExtensions.entries[i].text, texts[i]);
  // Positions 0 and 1 are selected again, so the user's false at 1 is lost; the choices at 2 and 4
  // stay, and the five appended entries are unselected.
  EXPECT_EQ(selection(options), (std::vector<bool>{true, true, true, false, true, false, false, false, false, false}));
}

// The window program given a directory: no dialog, the rest as at a first start; a later
// "Directory" asks again after every cancel, as after any first start.
TEST_F(StartupTest, AGivenDirectoryIsListedWithoutTheDialogAndLaterChoicesAskAsAlways) {
  // A text that differs from the default, so the check below shows that the start resets it.
  state.texts.title = "left from nothing";
  runStartupIn(state, options, files, music.path() + "/");
  EXPECT_EQ(state.directory, music.path() + "/");
  EXPECT_EQ(state.directoryShown, state.directory);
  EXPECT_EQ(state.listing.directory, state.directory);
  EXPECT_EQ(names(state.listing), (std::vector<std::string>{"A.mp3", "b.mp3"}));
  EXPECT_EQ(state.listing.current, -1);
  EXPECT_EQ(state.texts.title, PageTexts{}.title);
  EXPECT_EQ(selection(options), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_TRUE(state.startupDone);

  // Two cancels before the choice: runStartupIn() has set startupDone, so neither of them takes
  // the home directory.
  ScriptedDialogs again({std::nullopt, std::nullopt, ChosenFile{home.path() + "/notes.txt", "notes.txt"}});
  runStartup(state, options, again, files, home.path());
  EXPECT_EQ(again.shown, 3);
  EXPECT_EQ(state.directory, home.path() + "/");
  EXPECT_EQ(names(state.listing), std::vector<std::string>{"notes.txt"});
}

TEST_F(StartupTest, RefreshShowsFilesAddedSinceAndTheDirectoryAgain) {
  ScriptedDialogs dialogs({ChosenFile{music.path() + "/A.mp3", "A.mp3"}});
  runStartup(state, options, dialogs, files, home.path());
  // Added after the listing was made, so it can appear only if the directory is read again.
  music.write("c.mp3", "c");
  state.directoryShown = "typed by the user";
  refreshFileList(state, files);
  // The typed text is overwritten by the directory in use; the refresh does not go where the text
  // points.
  EXPECT_EQ(state.directoryShown, state.directory);
  EXPECT_EQ(names(state.listing), (std::vector<std::string>{"A.mp3", "b.mp3", "c.mp3"}));
}

}  // namespace
}  // namespace mp3tohtml
