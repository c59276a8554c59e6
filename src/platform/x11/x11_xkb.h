#pragma once
// The keyboard extension's protocol header names fields "explicit", which C++
// reserves: the build makes a copy of it with them named "explicit_".

#include <orlune/xcb_xkb.h>
