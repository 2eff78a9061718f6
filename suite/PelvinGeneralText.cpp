// The communications component shows a message with the same small converter as the
// main window's desk: text and simple formatting only, nothing embedded run or followed.
// The component is its own library, so the converter is compiled into it as well.
#include "main/desk/RtfText.cpp"
