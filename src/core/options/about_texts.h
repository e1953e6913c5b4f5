#pragma once

#include <string_view>

namespace mp3tohtml {

// The only places these addresses and names are written; the footer and the About window use them.
inline constexpr std::string_view kAuthorHomePage = "https://www.example.org/";
inline constexpr std::string_view kAuthorNickname = "example";
inline constexpr std::string_view kChatClientPage = "https://www.example.org/chat/";

inline constexpr std::string_view kAboutDedication = "Written for sharing music with friends over chat. Get the client";
inline constexpr std::string_view kAboutCredits =
    "Made by example. Thanks for listening, and may your playlists never end on a silent track.";
inline constexpr std::string_view kAboutContact = "example@example.org";

}  // namespace mp3tohtml
