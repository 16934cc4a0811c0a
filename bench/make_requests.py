#!/usr/bin/env python3
"""Requests for comparing content filter engines: url TAB page TAB type, one per line.

Half are made from the network filters of the lists given (an address each filter would match,
asked from a page of its domain= list or of an ordinary site, of a type it names), half are
ordinary addresses of ordinary pages: documents, their scripts, pictures, styles and calls.
The same seed gives the same requests.

usage: make_requests.py COUNT SEED LIST... > requests.tsv
"""
import random
import re
import sys

TYPES = ["script", "image", "stylesheet", "xmlhttprequest", "sub_frame", "font", "media",
         "websocket", "ping", "object", "other"]
TYPE_WEIGHTS = [30, 30, 10, 15, 5, 3, 2, 1, 1, 1, 2]
OPTION_TYPES = {"script": "script", "image": "image", "stylesheet": "stylesheet",
                "css": "stylesheet", "xmlhttprequest": "xmlhttprequest",
                "xhr": "xmlhttprequest", "subdocument": "sub_frame", "frame": "sub_frame",
                "font": "font", "media": "media", "websocket": "websocket", "ping": "ping",
                "object": "object", "other": "other", "document": "main_frame"}
SITES = ["news.example.org", "www.bbc.co.uk", "lenta.ru", "www.nytimes.com", "github.com",
         "en.wikipedia.org", "www.reddit.com", "stackoverflow.com", "www.amazon.co.uk",
         "mail.yandex.ru", "www.spiegel.de", "www.lemonde.fr", "blog.example.com",
         "shop.example.co.uk", "www.theguardian.com", "habr.com", "www.gov.uk", "docs.python.org",
         "www.youtube.com", "weather.example.net"]
CDNS = ["cdn.jsdelivr.net", "cdnjs.cloudflare.com", "fonts.gstatic.com", "fonts.googleapis.com",
        "ajax.googleapis.com", "static.example.org", "img.example-cdn.net", "i.ytimg.com",
        "upload.wikimedia.org", "yastatic.net", "assets.example.com", "media.example.co.uk"]
WORDS = ["main", "app", "bundle", "vendor", "style", "theme", "logo", "header", "footer", "photo",
         "article", "story", "video", "player", "search", "comments", "user", "profile", "thumb",
         "gallery", "index", "lib", "core", "utils", "icons", "sprite", "data", "feed", "live",
         "weather", "sport", "politics", "2024", "2025", "home", "menu", "nav", "widget"]
EXTENSIONS = {"script": ".js", "image": ".jpg", "stylesheet": ".css", "font": ".woff2",
              "media": ".mp4", "object": ".swf", "xmlhttprequest": ".json", "sub_frame": ".html",
              "ping": "", "websocket": "", "other": ""}


def word(rng):
    return rng.choice(WORDS)


def ordinary(rng):
    site = rng.choice(SITES)
    page = f"https://{site}/{word(rng)}/{word(rng)}-{rng.randint(1, 99999)}.html"
    kind = rng.choices(TYPES, TYPE_WEIGHTS)[0]
    host = site if rng.random() < 0.5 else rng.choice(CDNS)
    scheme = "wss" if kind == "websocket" else "https"
    path = "/".join(word(rng) for _ in range(rng.randint(1, 4)))
    url = f"{scheme}://{host}/{path}{EXTENSIONS[kind]}"
    if rng.random() < 0.3:
        url += f"?v={rng.randint(1, 999)}&{word(rng)}={word(rng)}"
    if rng.random() < 0.05:
        return page, page, "main_frame"
    return url, page, kind


def filler(rng):
    return rng.choice(["x", word(rng), str(rng.randint(0, 999)), f"{word(rng)}{rng.randint(1, 9)}"])


def from_filter(line, rng):
    """An address the filter's pattern matches, or None for filters not worth it."""
    if line.startswith("@@"):
        line = line[2:]
    options = ""
    if "$" in line and not line.startswith("/"):
        line, options = line.rsplit("$", 1)
    if line.startswith("/") and line.endswith("/"):
        return None
    opts = options.split(",") if options else []
    if any(o in ("popup",) or o.startswith(("csp", "redirect", "rewrite", "removeparam"))
           for o in opts):
        return None
    kinds = [OPTION_TYPES[o] for o in opts if o in OPTION_TYPES]
    domains = []
    for o in opts:
        if o.startswith("domain="):
            domains = [d for d in o[7:].split("|") if not d.startswith("~") and "*" not in d]
    pattern = line
    host_anchor = pattern.startswith("||")
    pattern = pattern.lstrip("|").rstrip("|")
    body = re.sub(r"\*", lambda _: filler(rng), pattern)
    body = body.replace("^", rng.choice(["/", "?", "/"]))
    if not body:
        return None
    if host_anchor:
        url = "https://" + body
        if "/" not in body[body.find("."):] if "." in body else True:
            url += "/" + word(rng) + ".js"
    elif body.startswith("http"):
        url = body
    else:
        host = rng.choice(CDNS + SITES)
        if not body.startswith("/") and not body.startswith(".") and rng.random() < 0.5:
            body = "/" + body
        url = f"https://{host}/{word(rng)}{body}" if not body.startswith("/") else f"https://{host}{body}"
    if " " in url or "\t" in url:
        return None
    if domains and rng.random() < 0.8:
        page_host = rng.choice(domains)
        if page_host.endswith(".*"):
            page_host = page_host[:-2] + ".com"
    else:
        page_host = rng.choice(SITES)
    page = f"https://{page_host}/{word(rng)}.html"
    kind = rng.choice(kinds) if kinds else rng.choices(TYPES, TYPE_WEIGHTS)[0]
    if kind == "main_frame":
        page = url
    return url, page, kind


def main():
    count, seed, lists = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    rng = random.Random(seed)
    filters = []
    for path in lists:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith(("!", "[")) and "##" not in line \
                        and "#@#" not in line and "#?#" not in line and "#$#" not in line:
                    filters.append(line)
    out = []
    while len(out) < count:
        if filters and rng.random() < 0.5:
            made = from_filter(rng.choice(filters), rng)
            if made is None:
                continue
        else:
            made = ordinary(rng)
        out.append("\t".join(made))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
