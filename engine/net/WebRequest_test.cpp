/*
 * Exercises WebRequest against HTTP and HTTPS servers on the loopback address and against files in
 * a temporary folder. A request is sent on the test's thread and makes progress only while
 * something drives it: a direct Update, a blocking wait, a waiting routine or the started engine's
 * frames. The helpers wait in real time for network activity, while time-outs are tested by
 * stepping the engine clock by hand, so the two never race. The CA bundle, host mappings, size
 * limit and open connections are process-wide; the fixtures reset connections and mappings while
 * their servers are still alive. HTTPS names reach the loopback server through host mappings,
 * without DNS.
 */
#include "engine/net/WebRequest.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/io/File.h"
#include "engine/io/TempFolder.h"
#include "engine/net/Reachability.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Routine.h"
#include "tools/loopback/LoopbackHttpServer.h"
#include "tools/loopback/LoopbackHttpsServer.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// The loopback server of these tests. "/stall" holds its answer until
// released, so a client sees a connection that never answers.
class TestServer : public loopback::LoopbackHttpServer {
 public:
  // Registers the routes before Start, so no request can arrive at a server that does not know
  // them yet.
  TestServer() {
    auto& server = Server();
    server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nope", "text/plain");
    });
    server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    // 300,000 bytes is three times the 100,000-byte limit one test sets, yet far below the default
    // limit of 64 MiB.
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(300'000, 'x'), "application/octet-stream");
    });
    // Returns the request both as parsed ("param" lines) and as received ("body="), so a test can
    // check the escaping on the wire as well as what a server decodes from it. A header that was
    // not sent shows as an empty value.
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      std::string out = "type=" + req.get_header_value("Content-Type") + "\n";
      out += "token=" + req.get_header_value("X-Token") + "\n";
      for (const auto& [k, v] : req.params) out += "param " + k + "=" + v + "\n";
      out += "body=" + req.body;
      res.set_content(out, "text/plain");
    });
    server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Real time on the server's thread, which the engine clock does not see.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      res.set_content("slow", "text/plain");
    });
    server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      Stall();
      res.set_content("late", "text/plain");
    });
    Start();
  }
};

// A port that is bound but does not listen: connecting to it is refused.
class RefusingPort {
 public:
  // The port in the zeroed address is 0, which asks the system for a free one; getsockname then
  // reads back the one chosen. listen is never called, so a connection attempt is refused at once
  // instead of hanging.
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    // The socket address holds the port in network byte order.
    port_ = ntohs(a.sin_port);
  }
  // The socket stays open until here, so no other process can take the port and start answering on
  // it during the test.
  ~RefusingPort() { ::close(fd_); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Owns the plain HTTP server and the temporary folder. The destructor's body runs before its
// members are destroyed, so requests in flight are aborted and connections closed while the server
// still exists. Reachability is process-wide too and is put back for the next test.
class WebRequestTest : public testing::EngineTest {
 protected:
  ~WebRequestTest() override {
    WebRequests::ResetForTests();
    Reachability::ResetForTests();
  }
  // Advances requests, waiting for network activity rather than for time.
  static void PumpUntilDone(WebRequest& r) {
    // Each turn waits at most 10 ms of real time, so a request that never ends fails the test
    // after about 30 seconds. The engine clock is not stepped here, so pumping does not use up a
    // request's time-out. A request that ended inside Send skips the loop.
    for (int i = 0; i < 3000 && !r.IsDone(); ++i) WebRequests::Update(10);
    ASSERT_TRUE(r.IsDone()) << r.Url() << " did not finish";
  }
  // Lets curl reach the stalled server and settle there.
  static void PumpUntilStalled(TestServer& server, int n) {
    // WaitForStalled blocks, so it runs on a second thread while this one keeps calling Update:
    // the requests belong to this thread and would not even connect if it slept. The flag is
    // atomic because both threads use it.
    std::atomic<bool> there{false};
    std::thread waiter([&] {
      server.WaitForStalled(n);
      there = true;
    });
    for (int i = 0; i < 3000 && !there; ++i) WebRequests::Update(10);
    waiter.join();
  }
  // The engine as the runner starts it, whose start-up hooks advance requests each frame.
  void StartEngine() {
    // Package and data folder are both the temporary folder, so the engine starts without real
    // content.
    EngineOptions options;
    options.packageDir = tmp.Path();
    options.dataDir = tmp.Path();
    Engine::Start(options);
  }
  TestServer server;
  TempFolder tmp;
};

// Each row gives an address and the full outcome expected. A 404 keeps its code and its body,
// "nope", and reports the status line as the error; where no answer came, the code is 0 and the
// body empty. The redirect row ends with the target's 200 and "hello", not with the redirect's own
// status.
TEST_F(WebRequestTest, OutcomesOfGet) {
  RefusingPort refusing;
  struct Case {
    std::string url;
    WebRequestResult result;
    long code;
    std::string body;
    std::string error;  // empty: none; otherwise a part of it
  };
  const Case cases[] = {
      {server.Url("/ok"), WebRequestResult::Success, 200, "hello", ""},
      {server.Url("/moved"), WebRequestResult::Success, 200, "hello", ""},
      {server.Url("/missing"), WebRequestResult::ProtocolError, 404, "nope", "HTTP/1.1 404 Not Found"},
      {refusing.Url(), WebRequestResult::ConnectionError, 0, "", "connect"},
      {"ftp://127.0.0.1/x", WebRequestResult::ConnectionError, 0, "", "unsupported address"},
      {"http://127.0.0.1:notaport/", WebRequestResult::ConnectionError, 0, "", "URL"},
  };
  for (const Case& c : cases) {
    auto r = WebRequest::Get(c.url);
    // Creating a request starts nothing; even the bad addresses are not reported before Send.
    EXPECT_EQ(r->Result(), WebRequestResult::InProgress);
    r->Send();
    PumpUntilDone(*r);
    EXPECT_EQ(r->Result(), c.result) << c.url << ": " << r->Error();
    EXPECT_EQ(r->IsNetworkError(), c.result == WebRequestResult::ConnectionError) << c.url;
    EXPECT_EQ(r->IsHttpError(), c.result == WebRequestResult::ProtocolError) << c.url;
    EXPECT_EQ(r->ResponseCode(), c.code) << c.url;
    EXPECT_EQ(r->Text(), c.body) << c.url;
    if (c.error.empty()) {
      EXPECT_EQ(r->Error(), "") << c.url;
    } else {
      // A fragment is enough, since part of the wording comes from libcurl.
      EXPECT_NE(r->Error().find(c.error), std::string::npos) << c.url << ": " << r->Error();
    }
  }
  // Failed requests must leave the active set as well as successful ones.
  EXPECT_EQ(WebRequests::ActiveCount(), 0u);
}

// A query may hold a token, so the address is cut before the "?" wherever it is shown: in
// exceptions, in the log and in Error(). Each of the three is checked here.
TEST_F(WebRequestTest, MessagesShowTheAddressWithoutItsQuery) {
  const std::string url = server.Url("/ok?access_token=SECRET");
  const std::string shown = server.Url("/ok");
  // Returns the text of the exception, or a marker when nothing was thrown, so that a missing
  // exception fails the comparison.
  auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("(nothing thrown)");
  };
  // The colon would end the header's name early, so the name is refused.
  EXPECT_EQ(message([&] { WebRequest::Get(url)->SetRequestHeader("Bad:Name", "v"); }),
            "bad request header name or value for " + shown);
  auto sent = WebRequest::Get(url);
  sent->Send();
  PumpUntilDone(*sent);
  EXPECT_EQ(sent->Result(), WebRequestResult::Success);
  EXPECT_EQ(message([&] { sent->SetRequestHeader("X-Token", "v"); }),
            "request headers of " + shown + " are set after it was sent");
  EXPECT_EQ(message([&] { sent->SetAllowedSchemes("https"); }), "the schemes of " + shown + " are set after it was sent");
  // Cleared so that the warning looked for next can come only from the second Send. That call logs
  // and does not throw, unlike the late setters above.
  logged.clear();
  sent->Send();
  EXPECT_TRUE(WasLogged(LogType::Warning, "web request sent twice: " + shown));
  auto unsupported = WebRequest::Get("ftp://127.0.0.1/x?access_token=SECRET");
  // An unsupported scheme ends the request inside Send, so the error can be read without pumping.
  unsupported->Send();
  EXPECT_EQ(unsupported->Error(), "unsupported address: ftp://127.0.0.1/x");
  for (const auto& m : logged) EXPECT_EQ(m.message.find("SECRET"), std::string::npos) << m.message;
}

// Progress starts at 0 before sending and must be exactly 1 at the end. The last byte, index
// 299,999, is read to show that the body was stored through to its end.
TEST_F(WebRequestTest, BodyBytesAndProgress) {
  auto r = WebRequest::Get(server.Url("/big"));
  EXPECT_EQ(r->Progress(), 0.0f);
  r->Send();
  PumpUntilDone(*r);
  ASSERT_EQ(r->Result(), WebRequestResult::Success);
  EXPECT_EQ(r->DownloadedBytes(), 300'000u);
  EXPECT_EQ(r->Data().size(), 300'000u);
  EXPECT_EQ(r->Data()[299'999], 'x');
  EXPECT_EQ(r->Progress(), 1.0f);
  EXPECT_EQ(r->DownloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, ResponseHeadersUploadProgressAndTheBodyLimit) {
  // The final answer's headers only: the redirect's are dropped.
  auto r = WebRequest::Get(server.Url("/moved"));
  r->Send();
  PumpUntilDone(*r);
  ASSERT_EQ(r->Result(), WebRequestResult::Success) << r->Error();
  // Looked up in lower case, as names match in any case.
  EXPECT_EQ(r->GetResponseHeader("content-type"), "text/plain");
  // The five bytes of "hello", so this is the header of the final answer.
  EXPECT_EQ(r->GetResponseHeader("Content-Length"), "5");
  // Location was sent by the redirect answer and must not leak into the final headers.
  EXPECT_EQ(r->GetResponseHeader("Location"), std::nullopt);
  EXPECT_FALSE(r->ResponseHeaders().empty());

  auto post = WebRequest::Post(server.Url("/echo"), std::string(200'000, 'p'), "text/plain");
  EXPECT_EQ(post->UploadProgress(), 0.0f);
  post->Send();
  PumpUntilDone(*post);
  ASSERT_EQ(post->Result(), WebRequestResult::Success) << post->Error();
  EXPECT_EQ(post->UploadProgress(), 1.0f);

  // The limit is process-wide, so it is put back further down before an ordinary request is tried.
  // The 300,000-byte answer now exceeds it.
  WebRequests::SetMaxBodyBytes(100'000);
  auto big = WebRequest::Get(server.Url("/big"));
  big->Send();
  PumpUntilDone(*big);
  EXPECT_EQ(big->Result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(big->Error(), "Response body exceeds the size limit");
  // The bytes received before the limit was hit may be kept, but never more than the limit.
  EXPECT_LE(big->DownloadedBytes(), 100'000u);
  const std::string file = tmp.Path() + "/big.bin";
  // One byte over the limit, which pins the exact boundary for file reads.
  File::WriteAllText(file, std::string(100'001, 'f'));
  // Puts the file inside the data folder; otherwise it would be refused for its location and not
  // for its size.
  Application::SetPersistentDataPath(tmp.Path());
  auto read = WebRequest::Get("file://" + file);
  read->Send();
  EXPECT_EQ(read->Result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(read->Error(), "Response body exceeds the size limit");
  WebRequests::SetMaxBodyBytes(WebRequests::kDefaultMaxBodyBytes);
  auto ok = WebRequest::Get(server.Url("/big"));
  ok->Send();
  PumpUntilDone(*ok);
  EXPECT_EQ(ok->Result(), WebRequestResult::Success);
}

// The value "a b&c=d" travels as "a+b%26c%3Dd": unescaped, its "&" and "=" would start a new
// field. The city's two characters are six UTF-8 bytes and become six "%XX" groups. A field with
// an empty value is still sent, as "empty=". The "param" lines show that the server decodes the
// original values.
TEST_F(WebRequestTest, PostFormSendsEscapedFields) {
  auto r = WebRequest::PostForm(server.Url("/echo"), {{"name", "a b&c=d"}, {"city", "北京"}, {"empty", ""}});
  r->Send();
  PumpUntilDone(*r);
  ASSERT_EQ(r->Result(), WebRequestResult::Success) << r->Error();
  const std::string t = r->Text();
  EXPECT_NE(t.find("type=application/x-www-form-urlencoded\n"), std::string::npos) << t;
  EXPECT_NE(t.find("param name=a b&c=d\n"), std::string::npos) << t;
  EXPECT_NE(t.find("param city=北京\n"), std::string::npos) << t;
  EXPECT_NE(t.find("body=name=a+b%26c%3Dd&city=%E5%8C%97%E4%BA%AC&empty="), std::string::npos) << t;

  struct Case {
    std::string in, out;
  };
  // "~" is escaped here although plain URL escaping leaves it alone. The lone byte FF is not valid
  // UTF-8, which shows that escaping works byte by byte and needs no valid text.
  for (const Case& c : {Case{"", ""}, Case{"AZaz09*-._", "AZaz09*-._"}, Case{"a b", "a+b"},
                        Case{"~!/?#", "%7E%21%2F%3F%23"}, Case{"\n\xFF", "%0A%FF"}}) {
    EXPECT_EQ(WebRequest::EscapeFormText(c.in), c.out) << c.in;
  }
}

TEST_F(WebRequestTest, PostTextWithContentTypeAndHeaders) {
  const std::string json = R"({"event":"login","ok":true})";
  auto r = WebRequest::Post(server.Url("/echo"), json, "application/json");
  r->SetRequestHeader("X-Token", "t-123");
  // Setting a name again replaces the value; the echo below shows "t-456" alone.
  r->SetRequestHeader("x-token", "t-456");  // names match without regard to case
  // The line break would let the value add a second header to the request. A refused header leaves
  // the request usable: it is sent below with its other headers intact.
  EXPECT_THROW(r->SetRequestHeader("X-Evil", "a\r\nInjected: 1"), ArgumentError);
  EXPECT_THROW(r->SetRequestHeader("Bad:Name", "v"), ArgumentError);
  r->Send();
  // The header itself is fine, so the error is about the moment: the request has already been
  // sent.
  EXPECT_THROW(r->SetRequestHeader("X-Late", "v"), InvalidOperationError);
  PumpUntilDone(*r);
  ASSERT_EQ(r->Result(), WebRequestResult::Success) << r->Error();
  EXPECT_EQ(r->Text(), "type=application/json\ntoken=t-456\nbody=" + json);
}

// Stalls the request at the server first, so that it is waiting for an answer and not still
// connecting when the clock moves. With a time-out of 5 seconds, 4.9 must not end it, and 0.2 more
// makes 5.1, which must. Time is noticed by Update, hence one call after each step.
TEST_F(WebRequestTest, StalledAnswerTimesOutOnTheSteppedClock) {
  auto r = WebRequest::Get(server.Url("/stall"));
  r->SetTimeout(5);
  r->Send();
  PumpUntilStalled(server, 1);
  WebRequests::Update();
  EXPECT_FALSE(r->IsDone());
  Clock::AdvanceSeconds(4.9);
  WebRequests::Update();
  EXPECT_FALSE(r->IsDone());
  Clock::AdvanceSeconds(0.2);
  WebRequests::Update();
  ASSERT_TRUE(r->IsDone());
  EXPECT_EQ(r->Result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(r->Error(), "Request timeout");
  EXPECT_EQ(WebRequests::ActiveCount(), 0u);

  // Without a time-out it waits for as long as the clock runs.
  auto patient = WebRequest::Get(server.Url("/stall"));
  patient->Send();
  // Two, because the first request's handler is still held at the server although its client has
  // given up.
  PumpUntilStalled(server, 2);
  // An hour on the engine clock must not end a request whose time-out was left at 0.
  Clock::AdvanceSeconds(3600);
  WebRequests::Update();
  EXPECT_FALSE(patient->IsDone());
  server.Release();
  PumpUntilDone(*patient);
  EXPECT_EQ(patient->Text(), "late");
}

TEST_F(WebRequestTest, BlockingWaitEndsByItselfAtItsTimeout) {
  auto ok = WebRequest::Get(server.Url("/ok"));
  EXPECT_TRUE(ok->SendAndWait(15));  // no frame and no clock step needed
  EXPECT_EQ(ok->Text(), "hello");

  auto stalled = WebRequest::Get(server.Url("/stall"));
  // Starts as true, so the false expected below must come from SendAndWait.
  bool result = true;
  // SendAndWait blocks its thread, so this thread is left free to step the clock.
  std::thread waiter([&] { result = stalled->SendAndWait(3); });
  // The deadline counts from Send. If the clock moved before that, the deadline would lie 3
  // seconds past the new time and the wait would not end. Stepping exactly 3 seconds also shows
  // that reaching the deadline is enough.
  server.WaitForStalled(1);
  Clock::AdvanceSeconds(3);
  // Joining first makes it safe to read the result and the request, which the other thread was
  // using.
  waiter.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(stalled->Error(), "Request timeout");

  // A request already in flight with the others is driven to its end as well.
  auto inFlight = WebRequest::Get(server.Url("/missing"));
  inFlight->Send();
  // Does not send again, it waits for the transfer already started. False means the 404 here, not
  // a time-out, as the response code confirms.
  EXPECT_FALSE(inFlight->SendAndWait(15));
  EXPECT_EQ(inFlight->ResponseCode(), 404);
}

// Two ways to end a stalled request early. Abort finishes it on the spot, with no Update needed;
// releasing the last pointer to it takes it out of the active set.
TEST_F(WebRequestTest, AbortAndDropInFlight) {
  auto aborted = WebRequest::Get(server.Url("/stall"));
  aborted->Send();
  auto dropped = WebRequest::Get(server.Url("/stall"));
  dropped->Send();
  PumpUntilStalled(server, 2);
  EXPECT_EQ(WebRequests::ActiveCount(), 2u);
  aborted->Abort();
  EXPECT_TRUE(aborted->IsDone());
  EXPECT_EQ(aborted->Error(), "Request aborted");
  dropped.reset();  // a routine that stops releases its request
  EXPECT_EQ(WebRequests::ActiveCount(), 0u);
  // One more turn after both are gone, to show that updating copes with a request destroyed in
  // flight.
  WebRequests::Update();
}

TEST_F(WebRequestTest, FilesInsideThePackageAndDataFoldersOnly) {
  Directory::Create(tmp / "pkg/AssetBundles");
  Directory::Create(tmp / "data");
  Directory::Create(tmp / "other");
  // The zero byte in the middle checks that files are read as binary. The expected text is built
  // with an explicit length of 4, as a plain literal would stop at that zero.
  File::WriteAllBytes(tmp / "pkg/AssetBundles/AssetBundles_size", Bytes{1, 2, 0, 3});
  File::WriteAllText(tmp / "data/AssetBundles_size_abc", "cached");
  File::WriteAllText(tmp / "other/secret", "secret");
  // Reads are allowed inside these two folders; "other" is their sibling and lies outside both.
  Application::SetPackagePath(tmp / "pkg");
  Application::SetPersistentDataPath(tmp / "data");

  struct Case {
    std::string url;
    bool ok;
    std::string body;
  };
  const Case cases[] = {
      {tmp / "pkg/AssetBundles/AssetBundles_size", true, std::string("\x01\x02\x00\x03", 4)},
      {"file://" + tmp / "data/AssetBundles_size_abc", true, "cached"},
      {"file://" + tmp / "pkg/AssetBundles/AssetBundles_size", true, std::string("\x01\x02\x00\x03", 4)},
      {"file://" + tmp / "other/secret", false, ""},
      {"file://" + tmp / "data/../other/secret", false, ""},
      {tmp / "pkg/AssetBundles/missing", false, ""},
      {tmp / "data", false, ""},
  };
  for (const Case& c : cases) {
    auto r = WebRequest::Get(c.url);
    r->Send();  // files are read at once
    ASSERT_TRUE(r->IsDone()) << c.url;
    EXPECT_EQ(r->Result(), c.ok ? WebRequestResult::Success : WebRequestResult::ConnectionError) << c.url;
    EXPECT_EQ(r->Text(), c.body) << c.url;
    EXPECT_EQ(r->Error().empty(), c.ok) << c.url << ": " << r->Error();
    EXPECT_EQ(r->ResponseCode(), c.ok ? 200 : 0) << c.url;
  }
  auto blocking = WebRequest::Get("file://" + tmp / "data/AssetBundles_size_abc");
  // The blocking call must also report a file read as a success, though there is no transfer to
  // wait for.
  EXPECT_TRUE(blocking->SendAndWait(1));
  EXPECT_EQ(blocking->Text(), "cached");
}

class Fetcher : public Behaviour {
 public:
  // The address is taken by value because the routine outlives the call that created it. The
  // result is written through the pointer only after the wait, so the target must live until the
  // routine ends.
  static Routine Fetch(std::string url, std::string* out) {
    auto r = WebRequest::Get(std::move(url));
    r->SetTimeout(5);
    r->Send();
    // The routine resumes once the request is done, whether it succeeded or failed.
    co_yield r;
    *out = r->IsNetworkError() ? "error: " + r->Error() : r->Text();
  }
};

// The engine is not started here, so the waiting routines themselves advance the requests. The
// first ends through network progress alone; the second is stalled and needs the clock to pass its
// 5-second time-out.
TEST_F(WebRequestTest, RoutinesWaitOnRequestsThatAdvanceWithTheFrames) {
  Fetcher* host = SceneObject::Create("host")->AddComponent<Fetcher>();
  std::string ok, late;
  auto h1 = host->StartCoroutine(Fetcher::Fetch(server.Url("/ok"), &ok));
  auto h2 = host->StartCoroutine(Fetcher::Fetch(server.Url("/stall"), &late));
  // Frames on a stopped clock: only network progress can end the first routine.
  for (int i = 0; i < 100000 && !h1->IsDone(); ++i) {
    player.Frame();
    std::this_thread::yield();
  }
  EXPECT_EQ(ok, "hello");
  EXPECT_FALSE(h2->IsDone());
  // Five seconds are needed, so the sixth frame leaves room for the time-out to be noticed and the
  // routine resumed.
  player.StepFrames(6, 1.0);  // six seconds of frames
  EXPECT_TRUE(h2->IsDone());
  EXPECT_EQ(late, "error: Request timeout");
}

TEST_F(WebRequestTest, TheStartedEngineAdvancesRequestsEveryFrame) {
  // Installs the frame hook, which is all that drives the request in this test.
  StartEngine();
  auto r = WebRequest::Get(server.Url("/ok"));
  r->Send();  // nobody waits on it and nobody calls Update
  for (int i = 0; i < 100000 && !r->IsDone(); ++i) {
    player.Frame();
    std::this_thread::yield();
  }
  EXPECT_EQ(r->Text(), "hello");
}

// Stepped frames take no wall time: without the frame wait, the engine-clock
// time-out would pass before a loopback answer that takes a few milliseconds.
// The frame waits for the answer itself, not for the first sign of it, so the
// answer lands in the frame after the ask however slow the machine.
TEST_F(WebRequestTest, SteppedFramesWaitForTheNetworkWhileRequestsAreInFlight) {
  StartEngine();
  // An upper limit in real time, far above the 30 ms that "/slow" takes; the wait ends as soon as
  // the requests do.
  WebRequests::SetFrameWait(2000);
  auto r = WebRequest::Get(server.Url("/slow"));
  r->SetTimeout(1.0);
  r->Send();
  // A single frame moves the clock by a thirtieth of a second, well inside the 1-second time-out,
  // and the answer must be there when it returns.
  player.Step(1.0 / 30);
  ASSERT_TRUE(r->IsDone());
  EXPECT_EQ(r->Result(), WebRequestResult::Success) << r->Error();
  EXPECT_EQ(r->Text(), "slow");
  // With nothing in flight a frame does not wait.
  const auto before = std::chrono::steady_clock::now();
  // One frame waiting its full 2000 ms would already break the bound below, and twenty would take
  // 40 seconds.
  for (int i = 0; i < 20; ++i) player.Step(1.0 / 30);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}

// The value starts as the local network and changes only through Set. The loop ends on that
// starting value again.
TEST_F(WebRequestTest, ReachabilityIsWhatTheRunnerSets) {
  EXPECT_EQ(Reachability::Current(), NetworkReachability::ReachableViaLocalAreaNetwork);
  for (auto r : {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
                 NetworkReachability::ReachableViaLocalAreaNetwork}) {
    Reachability::Set(r);
    EXPECT_EQ(Reachability::Current(), r);
  }
  EXPECT_EQ(static_cast<int>(NetworkReachability::ReachableViaCarrierDataNetwork), 1);
}

// An HTTPS server whose certificate names "svc.kxw.localhost", reached on port
// 443 of that name through the host mapping.
class HttpsTest : public WebRequestTest {
 protected:
  // "/down" redirects from HTTPS to the plain HTTP server of the base fixture, for testing a
  // change of scheme.
  HttpsTest() {
    tls.Server().Get("/hi", [](const httplib::Request&, httplib::Response& res) { res.set_content("tls", "text/plain"); });
    tls.Server().Get("/down", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.Url("/ok"));
    });
    tls.Start();
  }
  // Closes the kept-alive connections before the server waits on them.
  ~HttpsTest() override { WebRequests::ResetForTests(); }
  // Sends one request and returns how it ended. An empty scheme list leaves the setting untouched,
  // which allows the default schemes.
  WebRequestResult GetOnce(const std::string& url, const std::string& schemes, std::string* error = nullptr) {
    auto r = WebRequest::Get(url);
    if (!schemes.empty()) r->SetAllowedSchemes(schemes);
    r->Send();
    PumpUntilDone(*r);
    if (error) *error = r->Error();
    return r->Result();
  }
  // Destroyed before the base fixture's destructor runs, which is why this class needs its own
  // reset in its destructor.
  loopback::LoopbackHttpsServer tls{{"svc.kxw.localhost"}};
};

// Changes one condition at a time. The same address fails against the system store and succeeds
// once the server's CA is set. Then a second name, mapped to the same server and with the same CA,
// fails because the certificate does not carry it.
TEST_F(HttpsTest, TheCaBundleAndTheMappedNameDecide) {
  const std::string named = "https://svc.kxw.localhost/hi";
  WebRequests::MapHost("svc.kxw.localhost", 443, "127.0.0.1", tls.Port());
  WebRequests::MapHost("other.kxw.localhost", 443, "127.0.0.1", tls.Port());
  std::string error;
  // Not in the system store.
  EXPECT_EQ(GetOnce(named, ""), WebRequestResult::ConnectionError);
  WebRequests::SetCaBundle(tls.CaFile());
  EXPECT_EQ(WebRequests::CaBundle(), tls.CaFile());
  auto r = WebRequest::Get(named);
  r->Send();
  PumpUntilDone(*r);
  EXPECT_EQ(r->Result(), WebRequestResult::Success) << r->Error();
  EXPECT_EQ(r->Text(), "tls");
  // Same server, a name its certificate does not carry.
  EXPECT_EQ(GetOnce("https://other.kxw.localhost/hi", "", &error), WebRequestResult::ConnectionError);
  EXPECT_FALSE(error.empty());
  // By blocking request too.
  auto blocking = WebRequest::Get(named);
  EXPECT_TRUE(blocking->SendAndWait(30)) << blocking->Error();
  // A later mapping of the name replaces the earlier one.
  RefusingPort refusing;
  // Earlier requests may have left a connection to this name open; the failure shows that it is
  // not used once the mapping has changed.
  WebRequests::MapHost("svc.kxw.localhost", 443, "127.0.0.1", refusing.Port());
  EXPECT_EQ(GetOnce(named, "", &error), WebRequestResult::ConnectionError);
  // Leaves out the first letter, so that "Connect" and "connect" both match.
  EXPECT_NE(error.find("onnect"), std::string::npos) << error;
  WebRequests::ClearHostMappings();
  WebRequests::MapHost("svc.kxw.localhost", 443, "127.0.0.1", tls.Port());
  EXPECT_EQ(GetOnce(named, ""), WebRequestResult::Success);
}

TEST_F(HttpsTest, AnAllowedSchemeListRefusesEveryOtherAddress) {
  WebRequests::SetCaBundle(tls.CaFile());
  WebRequests::MapHost("svc.kxw.localhost", 443, "127.0.0.1", tls.Port());
  const std::string file = Application::PersistentDataPath() + "/x";
  struct Case {
    std::string url;
    std::string schemes;
    WebRequestResult result;
  };
  // The upper-case "HTTP" row shows that schemes are compared without regard to case. "/down" is
  // allowed at its first address in both rows; with "https" alone the redirect to plain HTTP ends
  // it, and with "http,https" it goes through.
  const Case cases[] = {
      {"https://svc.kxw.localhost/hi", "https", WebRequestResult::Success},
      {server.Url("/ok"), "https", WebRequestResult::ConnectionError},
      {server.Url("/ok"), "http,https", WebRequestResult::Success},
      {"HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/ok", "http,https", WebRequestResult::Success},
      {"file://" + file, "https", WebRequestResult::ConnectionError},
      {"/etc/hostname", "https", WebRequestResult::ConnectionError},
      // A redirect to plain http.
      {"https://svc.kxw.localhost/down", "https", WebRequestResult::ConnectionError},
      {"https://svc.kxw.localhost/down", "http,https", WebRequestResult::Success},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(GetOnce(c.url, c.schemes, &error), c.result) << c.url << " " << c.schemes << ": " << error;
  }
  std::string error;
  // The refusal names the address, so it is checked for the query's token too.
  GetOnce(server.Url("/ok?token=secret"), "https", &error);
  EXPECT_NE(error.find("scheme not allowed"), std::string::npos) << error;
  EXPECT_EQ(error.find("secret"), std::string::npos) << error;
  auto blocking = WebRequest::Get(server.Url("/ok"));
  blocking->SetAllowedSchemes("https");
  EXPECT_FALSE(blocking->SendAndWait(5));
  // A request refused for its scheme still counts as sent, so its settings can no longer change.
  EXPECT_THROW(blocking->SetAllowedSchemes("http"), InvalidOperationError);
}

// Two names on one HTTPS server: what each was asked is recorded by its Host header.
class CredentialRedirectTest : public WebRequestTest {
 protected:
  CredentialRedirectTest() {
    // The handler captures the status and target by value, as it is called long after this helper
    // has returned.
    auto redirect = [](int status, std::string to) {
      return [status, to](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_header("Location", to);
      };
    };
    // 307 and 308 make the client repeat the POST with its body, so following them would hand the
    // password to the target.
    tls.Server().Post("/away", redirect(307, "https://other.kxw.localhost/collect"));
    // An address starting with "//" keeps the scheme but names a new host, so it must be resolved
    // before hosts are compared.
    tls.Server().Post("/away-relative", redirect(308, "//other.kxw.localhost/collect"));
    tls.Server().Post("/other-port", redirect(307, "https://svc.kxw.localhost:8443/collect"));
    tls.Server().Post("/here", redirect(307, "/collect"));
    tls.Server().Get("/away", redirect(302, "https://other.kxw.localhost/collect"));
    // Runs on a server thread while the test reads the list on its own, hence the lock. The Host
    // header is lower-cased so that comparisons do not depend on how the client wrote it.
    auto collect = [this](const httplib::Request& req, httplib::Response& res) {
      std::string host = req.get_header_value("Host");
      for (char& ch : host) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      std::lock_guard lock(mutex);
      seen.push_back(host + " " + req.body);
      res.set_content("collected", "text/plain");
    };
    tls.Server().Post("/collect", collect);
    tls.Server().Get("/collect", collect);
    tls.Start();
    WebRequests::SetCaBundle(tls.CaFile());
    for (const char* host : {"svc.kxw.localhost", "other.kxw.localhost"})
      WebRequests::MapHost(host, 443, "127.0.0.1", tls.Port());
    // Port 8443 leads to the same server, so a followed redirect there would be recorded and not
    // just fail to connect.
    WebRequests::MapHost("svc.kxw.localhost", 8443, "127.0.0.1", tls.Port());
  }
  ~CredentialRedirectTest() override { WebRequests::ResetForTests(); }
  std::vector<std::string> Seen() {
    std::lock_guard lock(mutex);
    return seen;
  }

  // The certificate carries both names, so TLS would accept the redirect's target; what stops the
  // request is the credentials rule alone.
  loopback::LoopbackHttpsServer tls{{"svc.kxw.localhost", "other.kxw.localhost"}};
  std::mutex mutex;
  std::vector<std::string> seen;
};

TEST_F(CredentialRedirectTest, ARequestWithCredentialsStaysOnItsHost) {
  struct Case {
    std::string path;
    bool credentials;
    std::string reached;  // the Host that got the body; empty: none
  };
  // The first three rows change the host, the host by a relative address, and the port. "/here"
  // stays within scheme, host and port and is followed. The last row repeats "/away" without
  // credentials and reaches the other host, which proves that the redirect itself works.
  const Case cases[] = {
      {"/away", true, ""},
      {"/away-relative", true, ""},
      {"/other-port", true, ""},
      {"/here", true, "svc.kxw.localhost"},
      {"/away", false, "other.kxw.localhost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.credentials ? " with credentials" : ""));
    {
      // Each row must see its own deliveries alone.
      std::lock_guard lock(mutex);
      seen.clear();
    }
    auto r = WebRequest::PostForm("https://svc.kxw.localhost" + c.path, {{"user", "u"}, {"password", "pw"}});
    r->SetCarriesCredentials(c.credentials);
    r->Send();
    PumpUntilDone(*r);
    if (c.reached.empty()) {
      EXPECT_EQ(r->Result(), WebRequestResult::ConnectionError);
      EXPECT_NE(r->Error().find("Redirect to another host refused"), std::string::npos) << r->Error();
      // An error is not enough: the target must have received nothing, so the refusal has to come
      // before the second request is sent.
      EXPECT_TRUE(Seen().empty()) << ::testing::PrintToString(Seen());
    } else {
      EXPECT_EQ(r->Result(), WebRequestResult::Success) << r->Error();
      // One delivery with the body unchanged, for example "svc.kxw.localhost user=u&password=pw"
      // for "/here".
      EXPECT_EQ(Seen(), std::vector<std::string>{c.reached + " user=u&password=pw"});
    }
  }
  // A GET is held back the same way, and by the blocking wait too.
  {
    std::lock_guard lock(mutex);
    seen.clear();
  }
  // Here the credential is in the query, and the redirect is a 302.
  auto get = WebRequest::Get("https://svc.kxw.localhost/away?access_token=t");
  get->SetCarriesCredentials(true);
  EXPECT_FALSE(get->SendAndWait(30));
  EXPECT_TRUE(Seen().empty());
  EXPECT_THROW(get->SetCarriesCredentials(false), InvalidOperationError);
}

}  // namespace
}  // namespace engine
