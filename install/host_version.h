#pragma once
// The host's version: four numbers, and the dotted text made from them, in
// the one form that both the compiler and the resource compiler read.
#define HOST_VERSION_MAJOR 7
#define HOST_VERSION_MINOR 7
#define HOST_VERSION_BUILD 2
#define HOST_VERSION_REVISION 1

#define HOST_VERSION_STRINGIZE_(text) #text
#define HOST_VERSION_STRINGIZE(text) HOST_VERSION_STRINGIZE_(text)
#define HOST_VERSION_TEXT \
  HOST_VERSION_STRINGIZE(HOST_VERSION_MAJOR.HOST_VERSION_MINOR.HOST_VERSION_BUILD.HOST_VERSION_REVISION)
