// The HTTP layer against a real server on 127.0.0.1, inside a network namespace of this
// test process's own: through the tray's fetch, which makes one layer call a step and
// logs the layer's error number of the step that failed, and on the layer's own calls.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/TextCodec.h"
#include "platform/net/HttpError.h"
#include "platform/net/HttpSession.h"
#include "tests/DebugOutputCapture.h"
#include "tests/platform_net/LoopbackHttpTest.h"
#include "tray/GetHttpFile.h"

using corvane_test::DebugOutputCapture;
using corvane_test::HeaderValue;
using corvane_test::Code;
using corvane_test::LoopbackHttpServer;
using corvane_test::Response;
using corvane_test::ScopedHttpLimits;
using Velunor::Quillon::Resident::CGetHttpFile;

namespace {

// Without a CRLF, find gives npos and the whole head is returned.
std::string FirstLine(const std::string& head) { return head.substr(0, head.find("\r\n")); }

// The base fixture provides the server member and Serve, which answers with a fixed response.
class HttpFetch : public corvane_test::LoopbackHttpTest {};

// The fetch's cap on a body.
constexpr std::size_t kMiB = 1024 * 1024;

}  // namespace

// For each case, one response is served and a fresh fetch object gets the URL; the return value,
// body text, at most one log line, and the single request head's line and headers are all checked.
TEST_F(HttpFetch, FetchesTheBodyWhateverTheStatus) {
  const std::string version = "<?xml version=\"1.0\"?>\n<version_info><version>1.0.4</version></version_info>\n";
  const std::string megabyte(kMiB, 'a');
  struct Case {
    const char* name;
    // An https URL is still fetched as plain HTTP from the server on port 80, and a bare host asks
    // for "/".
    std::wstring url;
    std::string response;
    // 1 for a body however the status reads, so a 404 page counts; 0 when a step fails.
    int result;
    // Decoded from UTF-8 and cut at the first zero byte, so "ab\0cd" gives "ab"; a body shorter
    // than its Content-Length is kept as far as it came.
    std::wstring body;
    // Length failures split by digit count: a ten-digit Content-Length overflows the length query,
    // while a nine-digit one fits and is refused at the read as over the cap. Without any length,
    // as with chunked, the query finds no header.
    std::wstring message;  // the one log line, empty for none
    // The path is sent with blanks as %20 and the query unchanged.
    const char* requestLine;
  } cases[] = {
      {"VersionFile", L"http://127.0.0.1/sorane/ver_check/version.xml", Response("HTTP/1.1 200 OK", version), 1,
       platform::Utf8ToWide(version), L"", "GET /sorane/ver_check/version.xml HTTP/1.1"},
      {"HttpsIsPlainHttpOnPort80", L"https://127.0.0.1/v.xml", Response("HTTP/1.1 200 OK", "x"), 1, L"x", L"",
       "GET /v.xml HTTP/1.1"},
      {"HostOnlyAsksForTheEmptyPath", L"http://127.0.0.1", Response("HTTP/1.1 200 OK", "root"), 1, L"root", L"",
       "GET / HTTP/1.1"},
      {"QueryAndBlanksInThePath", L"http://127.0.0.1/a b/v.xml?x=1", Response("HTTP/1.1 200 OK", "q"), 1, L"q", L"",
       "GET /a%20b/v.xml?x=1 HTTP/1.1"},
      {"ContentLengthZero", L"http://127.0.0.1/empty", Response("HTTP/1.1 200 OK", ""), 1, L"", L"",
       "GET /empty HTTP/1.1"},
      {"NotFoundPageIsTheBody", L"http://127.0.0.1/missing", Response("HTTP/1.1 404 Not Found", "<h1>Not Found</h1>"),
       1, L"<h1>Not Found</h1>", L"", "GET /missing HTTP/1.1"},
      {"Utf8Body", L"http://127.0.0.1/u", Response("HTTP/1.1 200 OK", "\xE7\x89\x88 1.0.4"), 1, L"\u7248 1.0.4", L"",
       "GET /u HTTP/1.1"},
      {"BodyEndsAtAZeroByte", L"http://127.0.0.1/z", Response("HTTP/1.1 200 OK", std::string("ab\0cd", 5)), 1, L"ab",
       L"", "GET /z HTTP/1.1"},
      {"ShortBodyIsWhatCame", L"http://127.0.0.1/short",
       "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nabcd", 1, L"abcd", L"",
       "GET /short HTTP/1.1"},
      {"BodyAtTheCap", L"http://127.0.0.1/big", Response("HTTP/1.1 200 OK", megabyte), 1,
       std::wstring(megabyte.begin(), megabyte.end()), L"", "GET /big HTTP/1.1"},
      {"ChunkedWithoutLength", L"http://127.0.0.1/chunked",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 0, L"",
       L"HttpQueryInfo ERROR " + Code(platform::kHttpErrorHeaderNotFound), "GET /chunked HTTP/1.1"},
      {"LengthOfTenDigits", L"http://127.0.0.1/ten",
       "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\nConnection: close\r\n\r\nabc", 0, L"",
       L"HttpQueryInfo ERROR " + Code(platform::kHttpErrorInsufficientBuffer), "GET /ten HTTP/1.1"},
      // Refused before any memory is taken for it, however much the server sends.
      {"BodyOverTheCap", L"http://127.0.0.1/huge", Response("HTTP/1.1 200 OK", megabyte + "a"), 0, L"",
       L"InternetReadFile ERROR " + Code(platform::kHttpErrorBodyTooLarge), "GET /huge HTTP/1.1"},
      {"NineDigitLengthOverTheCap", L"http://127.0.0.1/nine",
       "HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\nConnection: close\r\n\r\nabc", 0, L"",
       L"InternetReadFile ERROR " + Code(platform::kHttpErrorBodyTooLarge), "GET /nine HTTP/1.1"},
      {"NotHttp", L"http://127.0.0.1/junk", "SSH-2.0-OpenSSH\r\n", 0, L"",
       L"HttpSendRequest ERROR " + Code(platform::kHttpErrorInvalidResponse), "GET /junk HTTP/1.1"},
      {"NoAnswer", L"http://127.0.0.1/closed", "", 0, L"",
       L"HttpSendRequest ERROR " + Code(platform::kHttpErrorConnectionAborted), "GET /closed HTTP/1.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(c.response);
    DebugOutputCapture capture;
    CGetHttpFile http;
    EXPECT_EQ(http.GetFile(c.url), c.result);
    EXPECT_EQ(http.GetBodyText(), c.body);
    if (c.message.empty()) {
      EXPECT_TRUE(capture.Entries().empty()) << platform::WideToUtf8(capture.Entries()[0].message);
    } else {
      // Exactly one line at ERROR, made of the failing layer call's name, "ERROR" and the layer's
      // error number.
      ASSERT_EQ(capture.Entries().size(), 1u);
      EXPECT_EQ(capture.Entries()[0].severity, L"ERROR");
      EXPECT_EQ(capture.Entries()[0].message, c.message);
    }
    server->Stop();
    auto heads = server->RequestHeads();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(FirstLine(heads[0]), c.requestLine);
    // Host has no port, Referer carries the whole URL as given, and Accept is expected empty.
    EXPECT_EQ(HeaderValue(heads[0], "Host"), "127.0.0.1");
    EXPECT_EQ(HeaderValue(heads[0], "User-Agent"), "Zembrolite");
    EXPECT_EQ(HeaderValue(heads[0], "Referer"), platform::WideToUtf8(c.url));
    EXPECT_EQ(HeaderValue(heads[0], "Accept"), "");
  }
}

// Nothing listens on port 80 in this namespace, so the failure comes at the send, logged from the
// fetch's Request step.
TEST_F(HttpFetch, NoServerOnPort80FailsWhenSending) {
  DebugOutputCapture capture;
  CGetHttpFile http;
  EXPECT_EQ(http.GetFile(L"http://127.0.0.1/version.xml"), 0);
  ASSERT_EQ(capture.Entries().size(), 1u);
  EXPECT_EQ(capture.Entries()[0].function, L"Velunor::Quillon::Resident::CGetHttpFile::Request");
  EXPECT_EQ(capture.Entries()[0].message, L"HttpSendRequest ERROR " + Code(platform::kHttpErrorCannotConnect));
}

// A URL with an explicit port is rejected at the connect step, so the server on 8080 receives no
// request at all.
TEST_F(HttpFetch, AHostWithAPortFailsAtConnectAndNothingIsSent) {
  Serve(Response("HTTP/1.1 200 OK", "never"), 8080);
  DebugOutputCapture capture;
  CGetHttpFile http;
  EXPECT_EQ(http.GetFile(L"http://127.0.0.1:8080/version.xml"), 0);
  ASSERT_EQ(capture.Entries().size(), 1u);
  EXPECT_EQ(capture.Entries()[0].message, L"InternetConnect ERROR " + Code(platform::kHttpErrorInvalidHostName));
  server->Stop();
  EXPECT_TRUE(server->RequestHeads().empty());
}

TEST_F(HttpFetch, AFailedFetchDropsThePreviousBody) {
  Serve(Response("HTTP/1.1 200 OK", "first"));
  CGetHttpFile http;
  ASSERT_EQ(http.GetFile(L"http://127.0.0.1/a"), 1);
  EXPECT_EQ(http.GetBodyText(), L"first");
  server->Stop();
  // With the server stopped the second fetch fails, and the body from the first fetch is gone, not
  // kept.
  EXPECT_EQ(http.GetFile(L"http://127.0.0.1/a"), 0);
  EXPECT_EQ(http.GetBodyText(), L"");
}

TEST_F(HttpFetch, TheProxyVariableIsHonoured) {
  Serve(Response("HTTP/1.1 200 OK", "via proxy"), 3128);
  // Scoped, so the proxy setting ends with this test.
  corvane_test::ScopedEnv proxy("http_proxy", "http://127.0.0.1:3128");
  CGetHttpFile http;
  // The name is never resolved here: the proxy gets the whole address.
  EXPECT_EQ(http.GetFile(L"http://version.example/ver_check/version.xml"), 1);
  EXPECT_EQ(http.GetBodyText(), L"via proxy");
  server->Stop();
  auto heads = server->RequestHeads();
  ASSERT_EQ(heads.size(), 1u);
  // rfind at position 0 is a prefix test: the request line starts with the absolute URL.
  EXPECT_EQ(FirstLine(heads[0]).rfind("GET http://version.example", 0), 0u) << heads[0];
  EXPECT_NE(FirstLine(heads[0]).find("/ver_check/version.xml HTTP/1.1"), std::string::npos) << heads[0];
}

TEST_F(HttpFetch, TheLayerHandsTheBodyOverInPieces) {
  Serve(Response("HTTP/1.1 200 OK", "abcdefgh"));
  auto session = platform::HttpSession::Open(L"Zembrolite");
  ASSERT_TRUE(session);
  auto connection = session->Connect(L"127.0.0.1", 80);
  ASSERT_TRUE(connection);
  auto request = connection->OpenGetRequest(L"x", L"");
  ASSERT_TRUE(request);
  char buffer[16] = {};
  std::size_t read = 99;
  // Reading before Send fails with the invalid-state error, and a second Send fails too.
  EXPECT_FALSE(request->Read(buffer, 3, read));
  EXPECT_EQ(platform::HttpGetLastError(), platform::kHttpErrorInvalidState);
  ASSERT_TRUE(request->Send());
  EXPECT_FALSE(request->Send());
  std::wstring length;
  // A capacity of 1 is too small for the one-digit length "8"; 2 suffices.
  EXPECT_FALSE(request->QueryContentLength(length, 1));
  EXPECT_EQ(platform::HttpGetLastError(), platform::kHttpErrorInsufficientBuffer);
  ASSERT_TRUE(request->QueryContentLength(length, 2));
  EXPECT_EQ(length, L"8");
  // The body comes out in pieces no larger than asked for, and a read of 0 bytes marks its end.
  ASSERT_TRUE(request->Read(buffer, 3, read));
  EXPECT_EQ(std::string(buffer, read), "abc");
  ASSERT_TRUE(request->Read(buffer, sizeof buffer, read));
  EXPECT_EQ(std::string(buffer, read), "defgh");
  ASSERT_TRUE(request->Read(buffer, sizeof buffer, read));
  EXPECT_EQ(read, 0u);
  server->Stop();
  // With an empty referer passed to OpenGetRequest, no Referer value is sent.
  EXPECT_EQ(HeaderValue(server->RequestHeads().at(0), "Referer"), "");
}

namespace {

// The text between the first and second space of the request line, so "GET /hops/3 HTTP/1.1" gives
// "/hops/3".
std::string RequestPath(const std::string& head) {
  const std::string line = FirstLine(head);
  const std::size_t start = line.find(' ') + 1;
  return line.substr(start, line.find(' ', start) - start);
}

std::string Redirect(int status, const std::string& location, const std::string& extraHeader = "",
                     const std::string& body = "") {
  // An empty location leaves the Location header out; Content-Length always matches the body, and
  // the connection is closed after it.
  return "HTTP/1.1 " + std::to_string(status) + " Moved\r\n" +
         (location.empty() ? std::string() : "Location: " + location + "\r\n") + extraHeader +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A response whose head, from the status line to the blank line after the headers, is
// exactly size bytes: what the budget of header bytes counts.
std::string WithHeadOf(std::size_t size, const std::string& statusLine, const std::string& headers,
                       const std::string& body) {
  std::string head = statusLine + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\nX-Padding: ";
  // The padding fills the head up to exactly size, with the 4 standing for the final "\r\n\r\n".
  // For example, a 100-byte head with size 120 gets 16 p's. size must be at least the unpadded
  // head plus 4.
  head += std::string(size - head.size() - 4, 'p') + "\r\n\r\n";
  return head + body;
}

// A listener on 127.0.0.1:80 that never accepts, its queue full: the kernel drops every
// further connection attempt, and nothing answers it.
class FullListener {
 public:
  // Binds port 80 on loopback with a backlog of 0. SO_REUSEADDR allows the bind even right after a
  // server on that port has stopped.
  FullListener() : m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    m_listening =
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_listener, 0) == 0;
    // Connections until one gets no answer to its handshake: the queue is full.
    for (int i = 0; m_listening && i < 8; ++i) {
      const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      m_fillers.push_back(filler);
      connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      pollfd done{filler, POLLOUT, 0};
      // poll gives 0 on timeout, meaning the handshake got no answer.
      if (poll(&done, 1, 300) == 0) break;
    }
  }
  ~FullListener() {
    for (int filler : m_fillers) close(filler);
    close(m_listener);
  }
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;
  bool Listening() const { return m_listening; }

 private:
  int m_listener;
  bool m_listening = false;
  std::vector<int> m_fillers;
};

}  // namespace

// Each case lets one bound expire. The fetch must end no sooner than 1999 ms and no later than
// 2000 ms plus the case's lateMs, with one log line naming the step that timed out.
TEST_F(HttpFetch, EachTimeBoundEndsTheExchangeAtItsLimit) {
  // The product's bounds; each case shortens one to 2 s and gives the others 30 s.
  const platform::HttpLimits product = platform::GetHttpLimits();
  // The bounds in use when nothing overrides them.
  EXPECT_EQ(product.connectSeconds, 60);
  EXPECT_EQ(product.stallSeconds, 60);
  EXPECT_EQ(product.transferSeconds, 120);
  const std::string response = Response("HTTP/1.1 200 OK", "<version_info><version>1.0.4</version></version_info>");
  // The offset of the body is the size of the head, so fastBytes of headBytes sends the whole head
  // at once and trickles only the body, moving the timeout from the send step to the read.
  const std::size_t headBytes = response.find("<version_info>");
  const std::wstring sendTimeout = L"HttpSendRequest ERROR " + Code(platform::kHttpErrorTimeout);
  const std::wstring readTimeout = L"InternetReadFile ERROR " + Code(platform::kHttpErrorTimeout);
  struct Case {
    const char* name;
    long connectSeconds;
    long stallSeconds;
    long transferSeconds;
    bool accepted;          // else the connection attempt is never answered
    std::size_t fastBytes;  // sent at once, the rest 2 bytes a piece with a pause after each
    int pauseMs;
    std::wstring message;
    int lateMs;  // how long after the bound the exchange may end
  } cases[] = {
      // 2 bytes every 200 ms keep the stall bound away; the whole takes over 10 s.
      {"the whole exchange, headers trickle", 30, 30, 2, true, 0, 200, sendTimeout, 1000},
      {"the whole exchange, the body trickles", 30, 30, 2, true, headBytes, 200, readTimeout, 1000},
      {"no byte after the first two", 30, 2, 30, true, 0, 60000, sendTimeout, 1000},
      // The stall check takes the speed over its last few seconds, which the headers
      // keep above a byte a second for a while.
      {"no byte after the headers and two", 30, 2, 30, true, headBytes, 60000, readTimeout, 3000},
      {"no answer to the connection attempt", 2, 30, 30, false, 0, 0, sendTimeout, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HttpLimits limits;
    limits.connectSeconds = c.connectSeconds;
    limits.stallSeconds = c.stallSeconds;
    limits.transferSeconds = c.transferSeconds;
    ScopedHttpLimits shorter(limits);
    std::unique_ptr<FullListener> silent;
    if (c.accepted) {
      server = std::make_unique<LoopbackHttpServer>([&](const std::string&) { return response; });
      // Sends fastBytes at once, then 2 bytes per piece with pauseMs between them.
      server->Trickle(2, c.pauseMs, c.fastBytes);
      std::string error;
      ASSERT_TRUE(server->Start(80, error)) << error;
    } else {
      // Connection attempts to this listener are never answered, so only the connect bound can end
      // the fetch.
      silent = std::make_unique<FullListener>();
      ASSERT_TRUE(silent->Listening());
    }
    DebugOutputCapture capture;
    CGetHttpFile http;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(http.GetFile(L"http://127.0.0.1/version.xml"), 0);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The client counts whole milliseconds, and may end a fraction of one early.
    EXPECT_GE(took, 1999) << "before its bound";
    EXPECT_LT(took, 2000 + c.lateMs) << "too late";
    EXPECT_EQ(http.GetBodyText(), L"");
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, c.message);
    if (server) server->Stop();
    // Reset so the next case starts without a server and port 80 is free for it.
    server.reset();
  }
}

TEST_F(HttpFetch, RedirectsAreFollowedAFewHopsToHttpAndHttpsOnly) {
  const std::string version = "<version_info><version>1.0.4</version></version_info>";
  const std::string bigHeader = "X-Padding: " + std::string(30 * 1024, 'p') + "\r\n";
  // Answers by path; unknown paths get a 404 page.
  server = std::make_unique<LoopbackHttpServer>([&](const std::string& head) {
    const std::string path = RequestPath(head);
    if (path == "/version.xml") return Response("HTTP/1.1 200 OK", version);
    if (path == "/found") return Redirect(302, "/version.xml");
    if (path == "/moved") return Redirect(301, "http://127.0.0.1/version.xml");
    if (path == "/see-other") return Redirect(303, "version.xml");
    if (path == "/temporary") return Redirect(307, "/version.xml");
    if (path == "/permanent") return Redirect(308, "/version.xml");
    // A redirect to itself runs until the hop limit, the same as a long chain.
    if (path == "/loop") return Redirect(302, "/loop");
    if (path.rfind("/hops/", 0) == 0) {
      const int left = std::stoi(path.substr(6));
      return left == 0 ? Response("HTTP/1.1 200 OK", version) : Redirect(302, "/hops/" + std::to_string(left - 1));
    }
    if (path == "/ftp") return Redirect(302, "ftp://127.0.0.1/version.xml");
    if (path == "/file") return Redirect(302, "file:///etc/hostname");
    if (path == "/https") return Redirect(302, "https://127.0.0.1/version.xml");
    // A redirect's own body is never read, so it counts against nothing.
    if (path == "/big-body") return Redirect(302, "/version.xml", "", std::string(3 * 1024 * 1024, 'b'));
    // Nor is it read where the connection is kept open: this one could not even be decoded.
    if (path == "/kept-open") {
      // No Connection: close and an undecodable chunk, yet the redirect is still followed because
      // its body is never read.
      return std::string("HTTP/1.1 302 Found\r\nLocation: /version.xml\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n");
    }
    if (path == "/to-huge") return Redirect(302, "/huge");
    if (path == "/huge") return Response("HTTP/1.1 200 OK", std::string(kMiB + 1, 'h'));
    // A 302 with no Location is not followed; it is the answer, with its body.
    if (path == "/no-location") return Redirect(302, "", "", "moved");
    if (path == "/multiple-choices") return Redirect(300, "/version.xml", "", "choices");
    // /head/<n>: a head of n bytes; /via/<m>/<n>: a redirect's head of m bytes, to /head/<n>.
    if (path.rfind("/head/", 0) == 0) return WithHeadOf(std::stoul(path.substr(6)), "HTTP/1.1 200 OK", "", version);
    if (path.rfind("/via/", 0) == 0) {
      const std::size_t slash = path.find('/', 5);
      return WithHeadOf(std::stoul(path.substr(5, slash - 5)), "HTTP/1.1 302 Found",
                        "Location: /head" + path.substr(slash) + "\r\n", "");
    }
    if (path.rfind("/fat/", 0) == 0) {
      const int left = std::stoi(path.substr(5));
      // Each hop of this chain carries 30 KiB of extra headers.
      return Redirect(302, left == 0 ? "/version.xml" : "/fat/" + std::to_string(left - 1), bigHeader);
    }
    return Response("HTTP/1.1 404 Not Found", "none");
  });
  std::string error;
  ASSERT_TRUE(server->Start(80, error)) << error;
  const std::wstring versionBody = platform::Utf8ToWide(version);
  struct Case {
    const char* path;
    int result;
    std::wstring body;
    std::wstring message;  // the one log line, empty for none
    std::size_t requests;
  } cases[] = {
      {"/found", 1, versionBody, L"", 2},
      {"/moved", 1, versionBody, L"", 2},
      {"/see-other", 1, versionBody, L"", 2},
      {"/temporary", 1, versionBody, L"", 2},
      {"/permanent", 1, versionBody, L"", 2},
      {"/hops/10", 1, versionBody, L"", 11},
      {"/hops/11", 0, L"", L"HttpSendRequest ERROR " + Code(platform::kHttpErrorTooManyRedirects), 11},
      {"/loop", 0, L"", L"HttpSendRequest ERROR " + Code(platform::kHttpErrorTooManyRedirects), 11},
      {"/ftp", 0, L"", L"HttpSendRequest ERROR " + Code(platform::kHttpErrorRedirectScheme), 1},
      {"/file", 0, L"", L"HttpSendRequest ERROR " + Code(platform::kHttpErrorRedirectScheme), 1},
      // Followed: nothing listens on 443 here.
      {"/https", 0, L"", L"HttpSendRequest ERROR " + Code(platform::kHttpErrorCannotConnect), 1},
      {"/big-body", 1, versionBody, L"", 2},
      {"/kept-open", 1, versionBody, L"", 2},
      {"/to-huge", 0, L"", L"InternetReadFile ERROR " + Code(platform::kHttpErrorBodyTooLarge), 2},
      {"/no-location", 1, L"moved", L"", 1},
      // 300 is not among the redirects followed: it is the answer.
      {"/multiple-choices", 1, L"choices", L"", 1},
      {"/fat/1", 1, versionBody, L"", 3},
      {"/fat/2", 0, L"", L"HttpSendRequest ERROR " + Code(platform::kHttpErrorHeadersTooLarge), 3},
      // 64 KiB of headers in all, and one byte more.
      {"/head/65536", 1, versionBody, L"", 1},
      {"/head/65537", 0, L"", L"HttpSendRequest ERROR " + Code(platform::kHttpErrorHeadersTooLarge), 1},
      {"/via/40000/25536", 1, versionBody, L"", 2},
      {"/via/40000/25537", 0, L"", L"HttpSendRequest ERROR " + Code(platform::kHttpErrorHeadersTooLarge), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The server keeps every head across cases, so each case counts only the heads added since it
    // began.
    const std::size_t before = server->RequestHeads().size();
    DebugOutputCapture capture;
    CGetHttpFile http;
    // Among the cases: /hops/10 succeeds after 11 requests and /hops/11 fails at 11, so ten
    // redirects at most. The header budget covers all hops together: 40000 + 25536 = 65536 bytes
    // passes and one byte more fails, and /fat/2 fails at its third 30 KiB head.
    EXPECT_EQ(http.GetFile(L"http://127.0.0.1" + platform::Utf8ToWide(c.path)), c.result);
    EXPECT_EQ(http.GetBodyText(), c.body);
    if (c.message.empty()) {
      EXPECT_TRUE(capture.Entries().empty()) << platform::WideToUtf8(capture.Entries()[0].message);
    } else {
      ASSERT_EQ(capture.Entries().size(), 1u);
      EXPECT_EQ(capture.Entries()[0].message, c.message);
    }
    const auto heads = server->RequestHeads();
    // Failing scheme checks make no second request; the https case is followed but fails to
    // connect, so only its first request reaches this server.
    EXPECT_EQ(heads.size() - before, c.requests);
    // Every hop is a GET with the agent name.
    for (std::size_t i = before; i < heads.size(); ++i) {
      // Every hop is a GET, including those after 303, 307 and 308.
      EXPECT_EQ(FirstLine(heads[i]).rfind("GET /", 0), 0u) << heads[i];
      EXPECT_EQ(HeaderValue(heads[i], "User-Agent"), "Zembrolite");
    }
  }
}
