// A small HTTP client with the calling conventions of the Windows internet
// functions the game uses: handles, asynchronous calls that answer
// ERROR_IO_PENDING and report through a status callback, polled reads and a
// blocking connection check. The status callback runs on the layer's own
// worker thread. Only plain HTTP is spoken; redirects are not followed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/wintypes.h"

struct QHINTERNET__;
typedef QHINTERNET__* HINTERNET;
typedef uintptr_t DWORD_PTR;
typedef uint16_t INTERNET_PORT;

typedef void (*INTERNET_STATUS_CALLBACK)(HINTERNET hInternet, DWORD_PTR dwContext, DWORD dwInternetStatus,
                                         void* lpvStatusInformation, DWORD dwStatusInformationLength);
#define INTERNET_INVALID_STATUS_CALLBACK ((INTERNET_STATUS_CALLBACK)(intptr_t)-1)

struct INTERNET_ASYNC_RESULT {
  DWORD_PTR dwResult;
  DWORD dwError;
};

struct INTERNET_BUFFERSA {
  DWORD dwStructSize;  // sizeof(INTERNET_BUFFERSA)
  INTERNET_BUFFERSA* Next;
  const char* lpcszHeader;
  DWORD dwHeadersLength;
  DWORD dwHeadersTotal;
  void* lpvBuffer;
  DWORD dwBufferLength;
  DWORD dwBufferTotal;
  DWORD dwOffsetLow;
  DWORD dwOffsetHigh;
};

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_FLAG_ASYNC 0x10000000
#define INTERNET_FLAG_RELOAD 0x80000000
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000
#define INTERNET_SERVICE_HTTP 3
#define INTERNET_DEFAULT_HTTP_PORT 80
#define HSR_INITIATE 0x00000008
#define FLAG_ICC_FORCE_CONNECTION 0x00000001
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_FLAG_NUMBER 0x20000000

#define INTERNET_STATUS_RESOLVING_NAME 10
#define INTERNET_STATUS_NAME_RESOLVED 11
#define INTERNET_STATUS_CONNECTING_TO_SERVER 20
#define INTERNET_STATUS_CONNECTED_TO_SERVER 21
#define INTERNET_STATUS_SENDING_REQUEST 30
#define INTERNET_STATUS_REQUEST_SENT 31
#define INTERNET_STATUS_RECEIVING_RESPONSE 40
#define INTERNET_STATUS_RESPONSE_RECEIVED 41
#define INTERNET_STATUS_HANDLE_CREATED 60
#define INTERNET_STATUS_HANDLE_CLOSING 70
#define INTERNET_STATUS_REQUEST_COMPLETE 100

#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_IO_PENDING 997L
#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_INTERNAL_ERROR 12004L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_OPERATION_CANCELLED 12017L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152L

// The calling thread's last error of this layer.
DWORD InternetGetLastError();

HINTERNET InternetOpenA(const char* sAgent, DWORD dwAccessType, const char* sProxy, const char* sProxyBypass,
                        DWORD dwFlags);
// The previous callback, or INTERNET_INVALID_STATUS_CALLBACK for a handle that is not a session.
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET hInternet, INTERNET_STATUS_CALLBACK pCallback);
// Host names may hold letters, digits, "." and "-" only.
HINTERNET InternetConnectA(HINTERNET hInternet, const char* sServerName, INTERNET_PORT nServerPort,
                           const char* sUserName, const char* sPassword, DWORD dwService, DWORD dwFlags,
                           DWORD_PTR dwContext);
// The path must start with "/" and hold printable characters only.
HINTERNET HttpOpenRequestA(HINTERNET hConnect, const char* sVerb, const char* sObjectName, const char* sVersion,
                           const char* sReferrer, const char** pAcceptTypes, DWORD dwFlags, DWORD_PTR dwContext);
BOOL HttpSendRequestExA(HINTERNET hRequest, INTERNET_BUFFERSA* pBuffersIn, INTERNET_BUFFERSA* pBuffersOut,
                        DWORD dwFlags, DWORD_PTR dwContext);
BOOL InternetWriteFile(HINTERNET hFile, const void* pBuffer, DWORD dwNumberOfBytesToWrite,
                       DWORD* pdwNumberOfBytesWritten);
// Sends the request; completion (the whole reply received) is reported with
// INTERNET_STATUS_REQUEST_COMPLETE.
BOOL HttpEndRequestA(HINTERNET hRequest, INTERNET_BUFFERSA* pBuffersOut, DWORD dwFlags, DWORD_PTR dwContext);
// Reads up to dwBufferLength reply bytes into lpvBuffer and stores the count
// there; 0 bytes at the end of the reply.
BOOL InternetReadFileExA(HINTERNET hFile, INTERNET_BUFFERSA* pBuffersOut, DWORD dwFlags, DWORD_PTR dwContext);
// Once the reply is all in: with HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER
// (the only level known here) the status line's code as a DWORD.
BOOL HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, void* pBuffer, DWORD* pdwBufferLength, DWORD* pdwIndex);
BOOL InternetReadFile(HINTERNET hFile, void* pBuffer, DWORD dwNumberOfBytesToRead, DWORD* pdwNumberOfBytesRead);
BOOL InternetQueryDataAvailable(HINTERNET hFile, DWORD* pdwNumberOfBytesAvailable, DWORD dwFlags, DWORD_PTR dwContext);
// Once it returns, no callback for the handle (or the handles opened under it) runs any more.
BOOL InternetCloseHandle(HINTERNET hInternet);
// Blocks until a connection to the address ("http://host[:port]/..." or a bare host) was made or refused.
BOOL InternetCheckConnectionA(const char* sUrl, DWORD dwFlags, DWORD dwReserved);

namespace qwin {
// Sets libcurl and its TLS library up (once; the calls above do so when they
// need it), for connections to sHostOrUrl (a host, or an address naming one;
// empty: any): not when that host would not be tried. Code about to start a
// thread that calls them calls this first, on its own thread: a set-up first
// run on a thread that may still be at work while the process exits would
// race the TLS library's tear-down.
void PrepareInternet(const std::string& sHostOrUrl = std::string());

// Connections to sHost go to sAddress:nPort instead, without a proxy (tests,
// local services). An empty address removes the entry.
void InetSetConnectTo(const std::string& sHost, const std::string& sAddress, int nPort);
void InetClearConnectTo();

// Names a host that is reached by its own name (the servers the game's
// parameters name), and with it every name under it ("try1.srv2.<host>").
// A host neither mapped above nor named here is refused with
// ERROR_INTERNET_NAME_NOT_RESOLVED before any name is looked up.
void InetAllowHost(const std::string& sHost);
void InetClearAllowedHosts();
// Whether a connection to the host would be tried at all.
bool InetIsReachable(const std::string& sHost);

struct InetLimits {
  size_t nMaxReplyBytes = 8u << 20;  // longer replies are cut there
  long nTransferTimeoutMs = 120000;
  long nConnectTimeoutMs = 30000;
  long nCheckTimeoutMs = 15000;  // InternetCheckConnectionA
};
void InetSetLimits(const InetLimits& limits);
InetLimits InetGetLimits();

// When set, every call that may complete later does: handles are announced by
// INTERNET_STATUS_HANDLE_CREATED, writes and reads complete through the callback.
void InetSetAlwaysPending(bool bOn);

// Handles open right now (sessions, connections and requests).
int InetOpenHandleCount();
}  // namespace qwin
