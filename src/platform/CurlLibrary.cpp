// libcurl is loaded when the FTP client first needs it, not with the program: its two dozen
// libraries (TLS, LDAP, SSH, Kerberos) would otherwise be loaded and searched before the
// first window is drawn. These definitions stand in for libcurl's functions that the FTP
// client calls and forward to the library, loaded on first use. Without it, handles cannot be
// made and curl_global_init reports the failure; stderr says why.
#include <cstdarg>
#include <cstdio>
#include <curl/curl.h>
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
                     find(library, "curl_url_set", api.urlSet);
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

// Every option and every piece of information takes one argument: a long, a curl_off_t, an
// object or a function pointer, all passed alike on the platforms Debian builds for.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    va_list arguments;
    va_start(arguments, option);
    void* value = va_arg(arguments, void*);
    va_end(arguments);
    return curl().easySetopt(handle, option, value);
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    va_list arguments;
    va_start(arguments, info);
    void* value = va_arg(arguments, void*);
    va_end(arguments);
    return curl().easyGetinfo(handle, info, value);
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

} // extern "C"
