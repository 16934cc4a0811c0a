// libcurl is loaded when the FTP client first needs it, not with the program: its two dozen
// libraries (TLS, LDAP, SSH, Kerberos) would otherwise be loaded and searched before the
// first window is drawn. These definitions stand in for libcurl's functions that the FTP
// client calls and forward to the library, loaded on first use; the two that take a variable
// argument are reached through CurlLibrary.h instead, which calls the library's own. Without
// the library, handles cannot be made and curl_global_init reports the failure; stderr says why.
#include "platform/CurlLibrary.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>

namespace {

struct Curl {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    void (*easyReset)(CURL*) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    CURLU* (*url)() = nullptr;
    void (*urlCleanup)(CURLU*) = nullptr;
    CURLUcode (*urlSet)(CURLU*, CURLUPart, const char*, unsigned int) = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;
    bool loaded = false;
};

template <class F> bool find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

const Curl& curl() {
    static Curl api;
    static std::once_flag once;
    std::call_once(once, [] {
        // Its own namespace of symbols: the libraries it brings stay out of the program's.
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "velmora: FTP needs libcurl: %s\n", ::dlerror());
            return;
        }
        api.loaded = find(library, "curl_global_init", api.globalInit) &&
                     find(library, "curl_easy_init", api.easyInit) &&
                     find(library, "curl_easy_cleanup", api.easyCleanup) &&
                     find(library, "curl_easy_reset", api.easyReset) &&
                     find(library, "curl_easy_perform", api.easyPerform) &&
                     find(library, "curl_easy_setopt", api.easySetopt) &&
                     find(library, "curl_easy_getinfo", api.easyGetinfo) &&
                     find(library, "curl_url", api.url) &&
                     find(library, "curl_url_cleanup", api.urlCleanup) &&
                     find(library, "curl_url_set", api.urlSet) &&
                     find(library, "curl_slist_append", api.slistAppend) &&
                     find(library, "curl_slist_free_all", api.slistFreeAll);
        if (!api.loaded)
            std::fprintf(stderr,
                         "velmora: libcurl.so.4 lacks a function the FTP client needs: %s\n",
                         ::dlerror());
    });
    return api;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    return curl().loaded ? curl().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    return curl().loaded ? curl().easyInit() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    if (handle != nullptr)
        curl().easyCleanup(handle);
}

void curl_easy_reset(CURL* handle) {
    curl().easyReset(handle);
}

CURLcode curl_easy_perform(CURL* handle) {
    return curl().easyPerform(handle);
}

CURLU* curl_url() {
    return curl().loaded ? curl().url() : nullptr;
}

void curl_url_cleanup(CURLU* handle) {
    if (handle != nullptr)
        curl().urlCleanup(handle);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart part, const char* content, unsigned int flags) {
    return curl().urlSet(handle, part, content, flags);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return curl().loaded ? curl().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (list != nullptr)
        curl().slistFreeAll(list);
}

} // extern "C"

namespace velmora::curllib {

namespace {

CURLcode setOptionUnavailable(CURL*, CURLoption, ...) {
    return CURLE_FAILED_INIT;
}

CURLcode getInfoUnavailable(CURL*, CURLINFO, ...) {
    return CURLE_FAILED_INIT;
}

} // namespace

SetOption setOptionFunction() {
    return curl().loaded ? curl().easySetopt : &setOptionUnavailable;
}

GetInfo getInfoFunction() {
    return curl().loaded ? curl().easyGetinfo : &getInfoUnavailable;
}

} // namespace velmora::curllib
