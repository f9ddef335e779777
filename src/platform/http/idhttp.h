// The HTTP client component: a GET whose body goes into a stream as it arrives, on the calling
// (GUI) thread, with progress events. It returns only when the body is complete or raises an
// EIdException whose text tells the user what went wrong. It knows no window.
//
// Bounded so the caller is never held for long by a bad server: a connection gets 5 s, a
// server that sends nothing for 15 s is given up, a body over 4 MiB is refused, and redirects
// are followed at most 5 times and only between http and https (never to file: or anything
// else). No proxy is used, whatever the environment says. Cookies the server sets are kept for
// the component's lifetime and sent back on later requests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/controls.h"
#include "platform/vcl/core/exceptions.h"

namespace vcl {
class TStream;
}

enum TWorkMode { wmRead, wmWrite };

// AWorkCountMax: the size the server announced, 0 when it announced none.
using TWorkBeginEvent =
    std::function<void(vcl::TObject* ASender, TWorkMode AWorkMode, std::int64_t AWorkCountMax)>;
// AWorkCount: body bytes received so far.
using TWorkEvent =
    std::function<void(vcl::TObject* ASender, TWorkMode AWorkMode, std::int64_t AWorkCount)>;
using TWorkEndEvent = std::function<void(vcl::TObject* ASender, TWorkMode AWorkMode)>;

// A failed transfer: the connection could not be made or broke, a limit was hit, or the
// address or a redirect was refused. The text ends with the address asked for, in brackets.
class EIdException : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};

// The server answered with an error status; the text starts with its status line
// ("HTTP/1.1 404 Not Found").
class EIdHTTPProtocolException : public EIdException {
public:
    EIdHTTPProtocolException(const std::string& message, int errorCode)
        : EIdException(message), FErrorCode(errorCode) {}
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

class EIdConnectTimeout : public EIdException {
public:
    using EIdException::EIdException;
};

// The server stopped sending for longer than ReadTimeout.
class EIdReadTimeout : public EIdException {
public:
    using EIdException::EIdException;
};

// What goes into every request's head.
struct TIdHTTPRequest {
    std::string UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
    std::string Accept = "text/html, */*";
    std::string ContentType = "text/html";
    std::int64_t ContentLength = -1; // -1: no body, no Content-Length
    std::int64_t ContentRangeStart = 0;
    std::int64_t ContentRangeEnd = 0; // both 0: the whole resource
    bool BasicAuthentication = false;
};

class TIdHTTP : public vcl::TComponent {
public:
    explicit TIdHTTP(vcl::TComponent* AOwner);
    ~TIdHTTP() override;

    // Requests AURL and writes the response body into AResponseContent as it arrives. Before the
    // body OnWorkBegin tells its announced size, during it OnWork the count so far, after it
    // OnWorkEnd (also after a failure, once OnWorkBegin ran; an empty body gets both too). Only
    // a 2xx body reaches the stream.
    // An error from an event handler or the stream ends the transfer and travels to the caller.
    void Get(const std::string& AURL, vcl::TStream& AResponseContent);

    TIdHTTPRequest Request;

    // Milliseconds allowed to set up the connection (name lookup, TCP, TLS).
    int ConnectTimeout() const { return FConnectTimeout; }
    void SetConnectTimeout(int value) { FConnectTimeout = value; }
    // Milliseconds the server may send nothing before the transfer is given up.
    int ReadTimeout() const { return FReadTimeout; }
    void SetReadTimeout(int value) { FReadTimeout = value; }
    // Largest body accepted, in bytes.
    std::int64_t MaxContentLength() const { return FMaxContentLength; }
    void SetMaxContentLength(std::int64_t value) { FMaxContentLength = value; }
    int RedirectMaximum() const { return FRedirectMaximum; }
    void SetRedirectMaximum(int value) { FRedirectMaximum = value; }
    // A PEM file of certificate authorities trusted for https besides the system's own.
    const std::string& TrustedCertificates() const { return FTrustedCertificates; }
    void SetTrustedCertificates(const std::string& path) { FTrustedCertificates = path; }

    // The status of the last response (after redirects): its code and its whole status line.
    int ResponseCode() const { return FResponseCode; }
    const std::string& ResponseText() const { return FResponseText; }

    TWorkBeginEvent OnWorkBegin;
    TWorkEvent OnWork;
    TWorkEndEvent OnWorkEnd;

private:
    struct Transfer;
    struct Session;
    std::unique_ptr<Session> FSession;
    int FConnectTimeout = 5000;
    int FReadTimeout = 15000;
    std::int64_t FMaxContentLength = 4 * 1024 * 1024;
    int FRedirectMaximum = 5;
    std::string FTrustedCertificates;
    int FResponseCode = 0;
    std::string FResponseText;
};
