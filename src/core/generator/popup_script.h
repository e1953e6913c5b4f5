/*
 * Holds the pop-up box and its script as text, and declares the function that writes it. In the
 * script, pop() fills topdeck with the message and sets hand, and sustain(), run on each mouse
 * move, places the box by hand: with hand 1 and the pointer at (100, 50) it goes to (110, 60).
 * While hand is 0, sustain() calls kill(), whose first call only raises count to 1; later calls
 * hide the box.
 */
#pragma once

#include <array>
#include <string_view>

namespace mp3tohtml {

class PageWriter;

// The ID3 pop-up box: an empty hidden element "topdeck" and the script that fills it next to the
// pointer, line by line as the page holds it.
inline constexpr std::array<std::string_view, 55> kPopupScript = {
    R"(<div ID="topdeck" STYLE="position:absolute; visibility:hide;"></div><script LANGUAGE="JavaScript">)",
    R"(<!-- BEGIN --)",
    R"(var count = 0;)",
    R"(var hand = 0;)",
    R"(nav = (document.layers) ? true : false; )",
    R"(ie  = (document.all) ? true : false;)",
    R"(if (nav) skin = document.topdeck;)",
    R"(if (ie)  skin = topdeck.style;)",
    R"(document.onmousemove = sustain;)",
    R"(if (nav) document.captureEvents(Event.MOUSEMOVE);)",
    R"(function pop(orientation,msg))",
    R"({)",
    R"(content="<TABLE WIDTH=130 BORDER=0 CELLPADDING=2 CELLSPACING=0 BGCOLOR=#000000><TR><TD>"+)",
    R"("<TABLE WIDTH=100% BORDER=0 CELLPADDING=0 CELLSPACING=0><TR><TD><CENTER><FONT COLOR="+)",
    R"("#FFFFFF SIZE=2><B>ID3 Info</B></FONT></CENTER></TD></TR></TABLE><TABLE WIDTH="+)",
    R"("100% BORDER=0 CELLPADDING=2 CELLSPACING=0 BGCOLOR=#FFF000><TR><TD><FONT COLOR=#000000 "+)",
    R"("SIZE=2>"+msg+"</FONT></TD></TR></TABLE></TD></TR></TABLE>";)",
    R"(if (nav))",
    R"({)",
    R"(    var canvas = document.topdeck.document;)",
    R"(    canvas.write(content); )",
    R"(    canvas.close();)",
    R"(    skin.visibility = "show";)",
    R"(})",
    R"(  else if (ie))",
    R"({)",
    R"(    document.all("topdeck").innerHTML = content;)",
    R"(    skin.visibility = "visible";})",
    R"(    hand = orientation;)",
    R"(})",
    R"(function sustain(e) )",
    R"({)",
    R"(    var x = (nav) ? e.pageX : event.x; )",
    R"(    var y = (nav) ? e.pageY : event.y;)",
    R"(    var mousey = window.event.y;)",
    R"(    switch(hand) )",
    R"({)",
    R"(        case 0 : kill(); break;)",
    R"(        case 1 : skin.left = x+10,  skin.top = y+10; break;)",
    R"(        case 2 : skin.left = x-60,  skin.top = y+20; break;)",
    R"(        case 3 : skin.left = x + 30,  skin.top = y + 30; break;)",
    R"(      })",
    R"(})",
    R"(function kill())",
    R"({)",
    R"(    if (count >= 1 ) var always=true;)",
    R"(    if (always == true) )",
    R"({)",
    R"(        hand = 0;)",
    R"(        skin.visibility = (nav) ? "hide" : "hidden";)",
    R"(  })",
    R"(    else count++;)",
    R"(})",
    R"(//-- END -->)",
    R"(</script><P>)",
};
// Adding or removing a line means changing 55 in both places: too many initialisers do not
// compile, while too few leave empty views at the end, which the writing loop would still pass on.
static_assert(kPopupScript.size() == 55);

// Keeps the array's order, which matters: the script looks topdeck up as it loads, so the element
// must stand before it.
void writePopupScript(PageWriter& page);

}  // namespace mp3tohtml
