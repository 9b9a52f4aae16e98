// Windows: the program's text is UTF-8 throughout (SDL takes UTF-8), whatever the code page.
#pragma once
#define CODESET 14
inline const char* nl_langinfo(int) {
    return "UTF-8";
}
