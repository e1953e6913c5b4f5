<!-- BEGIN --
var count = 0;
var hand = 0;
nav = (document.layers) ? true : false; 
ie  = (document.all) ? true : false;
if (nav) skin = document.topdeck;
if (ie)  skin = topdeck.style;
document.onmousemove = sustain;
if (nav) document.captureEvents(Event.MOUSEMOVE);
function pop(orientation,msg)
{
content="<TABLE WIDTH=130 BORDER=0 CELLPADDING=2 CELLSPACING=0 BGCOLOR=#000000><TR><TD>"+
"<TABLE WIDTH=100% BORDER=0 CELLPADDING=0 CELLSPACING=0><TR><TD><CENTER><FONT COLOR="+
"#FFFFFF SIZE=2><B>ID3 Info</B></FONT></CENTER></TD></TR></TABLE><TABLE WIDTH="+
"100% BORDER=0 CELLPADDING=2 CELLSPACING=0 BGCOLOR=#FFF000><TR><TD><FONT COLOR=#000000 "+
"SIZE=2>"+msg+"</FONT></TD></TR></TABLE></TD></TR></TABLE>";
if (nav)
{
    var canvas = document.topdeck.document;
    canvas.write(content); 
    canvas.close();
    skin.visibility = "show";
}
  else if (ie)
{
    document.all("topdeck").innerHTML = content;
    skin.visibility = "visible";}
    hand = orientation;
}
function sustain(e) 
{
    var x = (nav) ? e.pageX : event.x; 
    var y = (nav) ? e.pageY : event.y;
    var mousey = window.event.y;
    switch(hand) 
{
        case 0 : kill(); break;
        case 1 : skin.left = x+10,  skin.top = y+10; break;
        case 2 : skin.left = x-60,  skin.top = y+20; break;
        case 3 : skin.left = x + 30,  skin.top = y + 30; break;
      }
}
function kill()
{
    if (count >= 1 ) var always=true;
    if (always == true) 
{
        hand = 0;
        skin.visibility = (nav) ? "hide" : "hidden";
  }
    else count++;
}
//-- END -->
