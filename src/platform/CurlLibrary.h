#pragma once

#include <curl/curl.h>

// libcurl is loaded on first use (CurlLibrary.cpp). Its two calls that take a variable
// argument are reached through these: the argument goes to the library's own function as a
// direct call would pass it.
namespace velmora::curllib {

using SetOption = CURLcode (*)(CURL*, CURLoption, ...);
using GetInfo = CURLcode (*)(CURL*, CURLINFO, ...);
// The library's curl_easy_setopt and curl_easy_getinfo; without the library, functions that
// answer CURLE_FAILED_INIT.
SetOption setOptionFunction();
GetInfo getInfoFunction();

template <class T> CURLcode setOption(CURL* handle, CURLoption option, T value) {
    return setOptionFunction()(handle, option, value);
}

template <class T> CURLcode getInfo(CURL* handle, CURLINFO info, T* value) {
    return getInfoFunction()(handle, info, value);
}

} // namespace velmora::curllib
