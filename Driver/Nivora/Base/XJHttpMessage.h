// HTTP/1.1 message pieces for the proxy: request heads parsed from a byte
// buffer, the keep-alive rewrite of response headers, generated status
// pages and percent coding over whole byte ranges (zero bytes included).
//
// Free of sockets, logs and error objects, so that the program can build
// its own copy with the string classes alone.
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <utility>
#include <vector>

// Offset of the blank line ("\r\n\r\n") that ends a header section, -1 when
// the bytes hold none yet.
int32 FindHTTPHeaderEnd(const char* data, int32 length);

// Request line and header fields of one request.
struct HTTPRequestHead {
    XJStringA m_Method;   // as sent
    XJStringA m_Target;   // request target, query included
    XJStringA m_Version;  // "HTTP/1.1"
    // Names as sent, values without surrounding blanks, in arrival order.
    std::vector<std::pair<XJStringA, XJStringA>> m_Fields;

    // First field of that name (any case); null when absent.
    const XJStringA* FindField(const char* name) const;
    int32 CountFields(const char* name) const;
    bool IsMethod(const char* method) const { return m_Method.CompareNoCase(method) == 0; }
};

// Parses a header section (request line and fields, without the blank line).
// False for anything that is not "METHOD SP target SP HTTP/x.y" followed by
// "name: value" lines.
bool ParseHTTPRequestHead(const char* data, int32 length, HTTPRequestHead& head);

// Content-Length of a head: 0 when absent, -1 when it is not one decimal
// number (several fields must agree), else the value (capped at INT32_MAX).
int64 GetHTTPContentLength(const HTTPRequestHead& head);

// The page path of a GET target: cut before the first blank or '?', leading
// white space removed.
XJStringA GetHTTPPagePath(const XJStringA& target);

// The entity tag of an If-None-Match value: leading blanks and double quotes
// removed, cut before the next double quote; empty when none follows.
XJStringA GetHTTPEntityTag(const XJStringA& value);

// Rewrites Connection and Keep-Alive of a response header for a keep-alive
// time-out of timeoutSec seconds; -1 leaves the header unchanged.
void AdjustKeepAliveHeader(XJStringA& header, int32 timeoutSec);

// A header whose field block has no closing blank line gets one.
void TerminateHTTPHeader(XJStringA& header);

// Text with &, <, >, " and ' replaced by character references.
XJStringA HtmlEscape(const char* text, int32 length = -1);

// The proxy's 502 page for a page or command the sensor did not deliver.
XJStringA BuildBadGatewayBody(const char* path, const char* errorText);
// A short page for a refused request, e.g. (413, "Payload Too Large", text).
XJStringA BuildStatusPageBody(int32 status, const char* reason, const char* text);
// "HTTP/1.1 <status> <reason>" with Connection, Content-Type text/html and
// Content-Length; keepAlive false writes "Connection: close".
XJStringA BuildStatusHeader(int32 status, const char* reason, int32 contentLength, bool keepAlive);

// Percent coding of count bytes; a zero byte is encoded as "%00" and
// decoded from it, so nothing is cut at embedded zeros.
XJStringA& UrlEncodeBytes(XJStringA& out, const char* data, int32 count);
XJStringA& UrlDecodeBytes(XJStringA& out, const char* data, int32 count);
