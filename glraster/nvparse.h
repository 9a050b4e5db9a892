// The compiler of "!!RC1.0" register-combiner and "!!TS1.0" texture-shader texts. The drivers
// of this platform offer neither extension, so it checks them and reports what stops it.
#pragma once

// Compiles one text into the current display list; errors go to the list below.
void NVP_Parse(const char *text);
// The errors of the last NVP_Parse, ending with NULL.
const char *const *NVP_GetErrors();
