// Uploads and downloads against the loopback file service.
#include "platform/services/DataTransferManager.h"

#include <gtest/gtest.h>

#include "engine/io/File.h"
#include "platform/services/SDKAuth.h"
#include "platform/services/ServicesTesting.h"

namespace KXW {
namespace {

using KX::testing::Answer;

const char* kUpload = "https://files.kxw.localhost/upload";

// SDKAuth keeps its tokens in static state, so the fixture resets it before and after each test;
// otherwise a token from one test could decide the query of the next.
class DataTransferTest : public KX::testing::ServicesTest {
 protected:
  DataTransferTest() {
    SDKAuth::ResetForTests();
    // The tests look for this class's log lines, so its debug log has to be switched on.
    KX::Foundation::SetDebugLogEnableWithClassName("DataTransferManager", true);
    // A manager of its own instead of SharedManager, so that an address or token set in one test
    // does not reach another.
    manager = std::make_shared<DataTransferManager>();
  }
  ~DataTransferTest() override { SDKAuth::ResetForTests(); }

  // A complete upload that a test can send as it is or alter first. The slash in FileName shows
  // that the name goes into the query unescaped, while the one in DataMIME gets escaped.
  std::shared_ptr<DataUploadTask> NewUpload() {
    manager->UploadAddress = kUpload;
    manager->AccessToken = "manager-token";
    auto task = manager->CreateUploadTask();
    task->TransferData = std::vector<uint8_t>{'h', 'i', '!'};
    task->DataMIME = "image/png";
    task->DirPrefix = "d";
    task->FileName = "a/b.png";
    task->Env = "test";
    task->CheckType = DataCheckType::WeakCheck;
    return task;
  }

  std::shared_ptr<DataTransferManager> manager;
  int listenerCalls = 0;
  // The value of TaskCompleted at each listener call. The order to expect is false when the
  // request ends, then true with the result.
  std::vector<bool> completedAtCall;
};

// Supplies the missing inputs one at a time, so each check in CreateUploadTask and Upload is
// reached and leaves its own log line.
TEST_F(DataTransferTest, CreateUploadTaskNeedsAnAddressAndAToken) {
  EXPECT_EQ(manager->CreateUploadTask(), nullptr);
  EXPECT_TRUE(AnyLogHolds("DataTransferManager : upload address is empty"));
  manager->UploadAddress = kUpload;
  EXPECT_EQ(manager->CreateUploadTask(), nullptr);
  EXPECT_TRUE(AnyLogHolds("DataTransferManager : access token is empty"));
  manager->AccessToken = "m";
  auto task = manager->CreateUploadTask();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(SDKAuth::TmpAccessToken(), "m");  // the fallback of every client

  task->Upload([](const std::shared_ptr<DataUploadTask>&) {});
  EXPECT_TRUE(AnyLogHolds("env is empty"));
  task->Env = "e";
  task->Upload(nullptr);
  EXPECT_TRUE(AnyLogHolds("data upload listener is null"));
  // Running the routines after both refused calls shows that neither of them started a request.
  Drive();
  EXPECT_TRUE(Requests().empty());

  task->TransferData.assign(1000, 0);
  task->UploadProgress = 0.5f;
  EXPECT_EQ(task->UploadedBytes(), 500);
}

// The stored anonymous answer and the manager's token compete here: the query must carry "auth
// tok", which shows that the manager's token is a mere fallback.
TEST_F(DataTransferTest, UploadSendsTheAuthorisedTokenAndReadsTheEnSite) {
  auto stored = std::make_shared<SDKAuth::JsonAuthResponseAnonymous>();
  stored->access_token = "auth tok";
  SDKAuth::mJsonAuthResponses[Login::Platform::Anonymous] = stored;
  SDKAuth::mLastPlatform = Login::Platform::Anonymous;
  // Both sites are present with different addresses, so the DownloadURL check below proves which
  // one is read.
  Serve("/upload", Answer{200, R"({"code":0,"message":"ok","result":{"cn":{"code":0,"visit_url":"https://cn/x"},
                                  "en":{"code":0,"visit_url":"https://files.kxw.localhost/f/b.png"}}})"});
  auto task = NewUpload();
  task->Upload([this](const std::shared_ptr<DataUploadTask>& t) {
    ++listenerCalls;
    completedAtCall.push_back(t->TaskCompleted);
  });
  Drive();
  const auto post = One("/upload");
  EXPECT_EQ(post.query,
            "check_type=WeakCheck&access_token=auth+tok&env=test&data_mime=image%2Fpng&dir_prefix=d&file_name=a/b.png");
  EXPECT_EQ(post.body, R"({"content":"aGkh"})");
  EXPECT_TRUE(task->TaskCompleted);
  EXPECT_EQ(task->DownloadURL, "https://files.kxw.localhost/f/b.png");
  EXPECT_TRUE(task->TaskSucceeded());
  // The number of progress calls depends on timing, so the test counts on no more than the two
  // closing calls and checks their flags from the end of the list.
  ASSERT_GE(listenerCalls, 2);
  EXPECT_FALSE(completedAtCall[completedAtCall.size() - 2]);
  EXPECT_TRUE(completedAtCall.back());
  EXPECT_FLOAT_EQ(task->UploadProgress, 1.0f);
  EXPECT_TRUE(AnyLogHolds("DataTransferManager : data upload request: https://files.kxw.localhost/upload"));
  // "auth" begins both the raw token and its escaped form "auth+tok", so neither may show up in
  // the log.
  EXPECT_FALSE(AnyLogHolds("auth"));
}

// Every case must complete without a DownloadURL. They differ in whether the network error line is
// logged: an answer with status 200 that holds no usable address does not count as a network
// error.
TEST_F(DataTransferTest, UploadFailures) {
  struct Case {
    const char* name;
    const char* address;
    Answer answer;
    bool networkError;
  };
  const Case cases[] = {
      {"only the cn site", kUpload, Answer{200, R"({"result":{"cn":{"visit_url":"https://cn/x"}}})"}, false},
      {"no JSON", kUpload, Answer{200, "<html>"}, false},
      {"HTTP error", kUpload, Answer{500, "{}"}, true},
      {"plain http", "http://files.kxw.localhost/upload", Answer{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so requests and log lines of the previous case must go first,
    // or the checks below would see them.
    ClearRequests();
    logged.clear();
    Serve("/upload", c.answer);
    auto task = NewUpload();
    // Replaces the address NewUpload gave the task, so that one case can try plain http.
    task->mUploadAddress = c.address;
    completedAtCall.clear();
    task->Upload([this](const std::shared_ptr<DataUploadTask>& t) { completedAtCall.push_back(t->TaskCompleted); });
    Drive();
    ASSERT_FALSE(completedAtCall.empty());
    EXPECT_TRUE(completedAtCall.back());
    EXPECT_FALSE(task->DownloadURL);
    EXPECT_FALSE(task->TaskSucceeded());
    EXPECT_EQ(AnyLogHolds("data upload network error"), c.networkError);
    // Matches at position 0 only, and "https:" fails because of its 's'. The plain http upload
    // must end before any request reaches the server.
    if (std::string(c.address).rfind("http:", 0) == 0) {
      EXPECT_TRUE(Requests().empty());
    }
  }
}

// The query of the signed address must reach the server whole and yet stay out of the log.
TEST_F(DataTransferTest, DownloadReadsBodyAndHeaders) {
  const std::string payload(5000, 'z');
  Serve("/f/b.png", Answer{200, payload, "image/png", {{"Content-Disposition", "attachment; filename=\"b.png\""}}});
  auto task = manager->CreateDownloadTask();
  task->FileURL = "https://files.kxw.localhost/f/b.png?Expires=9&Signature=sig-123";
  std::vector<bool> completed;
  task->Download([&](const std::shared_ptr<DataDownloadTask>& t) { completed.push_back(t->DownloadCompleted); });
  Drive();
  ASSERT_GE(completed.size(), 2u);
  EXPECT_FALSE(completed[completed.size() - 2]);
  EXPECT_TRUE(completed.back());
  ASSERT_TRUE(task->DownloadedData);
  EXPECT_EQ(std::string(task->DownloadedData->begin(), task->DownloadedData->end()), payload);
  EXPECT_EQ(task->DownloadedBytes, 5000);
  EXPECT_EQ(task->FileName, "attachment; filename=\"b.png\"");
  EXPECT_EQ(task->DataMIME, "image/png");
  EXPECT_TRUE(task->DownloadSucceeded());
  // Progress is 1 after a finished download, so the estimate equals the 5000 bytes received.
  EXPECT_EQ(task->ContentLength(), 5000);
  EXPECT_EQ(One("/f/b.png").query, "Expires=9&Signature=sig-123");
  // A signed address's signature stays out of the log.
  EXPECT_TRUE(AnyLogHolds("DataTransferManager : data download request: https://files.kxw.localhost/f/b.png"));
  EXPECT_FALSE(AnyLogHolds("sig-123"));
  EXPECT_TRUE(AnyLogHolds("data download response code: 200"));
  EXPECT_TRUE(AnyLogHolds("data download response header: {"));
  EXPECT_TRUE(AnyLogHolds("    Content-Type: image/png"));

  // The fields are set by hand to try the two branches: no progress gives 0, and 250 bytes at a
  // quarter give 1000.
  task->DownloadProgress = 0;
  EXPECT_EQ(task->ContentLength(), 0);
  task->DownloadProgress = 0.25f;
  task->DownloadedBytes = 250;
  EXPECT_EQ(task->ContentLength(), 1000);
}

TEST_F(DataTransferTest, DownloadFailures) {
  // The file really exists, so the local cases below fail because of the kind of address and not
  // because nothing is there.
  engine::File::WriteAllText(data.Path() + "/secret.txt", "local");
  struct Case {
    const char* name;
    std::string url;
  };
  const Case cases[] = {
      {"404", "https://files.kxw.localhost/missing"},
      {"a file of the data folder", "file://" + data.Path() + "/secret.txt"},
      {"a plain path", data.Path() + "/secret.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto task = manager->CreateDownloadTask();
    task->FileURL = c.url;
    std::vector<bool> completed;
    task->Download([&](const std::shared_ptr<DataDownloadTask>& t) { completed.push_back(t->DownloadCompleted); });
    Drive();
    // A failed download still makes both closing calls, so a listener can rely on hearing the end.
    ASSERT_GE(completed.size(), 2u);
    EXPECT_TRUE(completed.back());
    EXPECT_FALSE(task->DownloadedData);
    EXPECT_FALSE(task->DownloadSucceeded());
  }
  // Calls refused for a missing address or listener leave just a log line.
  auto task = manager->CreateDownloadTask();
  task->Download([](const std::shared_ptr<DataDownloadTask>&) {});
  EXPECT_TRUE(AnyLogHolds("file url is empty"));
  task->FileURL = "https://files.kxw.localhost/x";
  task->Download(nullptr);
  EXPECT_TRUE(AnyLogHolds("data download listener is null"));
}

}  // namespace
}  // namespace KXW
