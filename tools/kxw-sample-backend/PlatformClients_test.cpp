// The client's own platform web clients against the sample backend's HTTPS
// face, through the locator and the host mapping as the runner sets them up:
// the anonymous sign-in, then an upload with its token and the download of
// the address the file service gave.
#include <gtest/gtest.h>

#include "platform/login/AMLoginProxy.h"
#include "platform/services/DataTransferManager.h"
#include "platform/services/SDKAuth.h"
#include "platform/services/ServicesTesting.h"
#include "tools/kxw-sample-backend/PlatformFace.h"

namespace sample_backend {
namespace {

using KXW::Login::Platform;
using KXW::Login::ResultCode;

class PlatformClientsTest : public KX::testing::ServicesTest {
 protected:
  PlatformClientsTest() {
    KXW::SDKAuth::ResetForTests();
    // The login plug-in and the anonymous proxy, as the runner's start-up makes them.
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    KXW::SDKLogin::Bootstrap();
    KXW::AMLoginProxy::ResetForTests();
    KXW::AMLoginProxy::BootstrapInit();
    face.Start();
    engine::WebRequests::SetCaBundle(face.CaFile());
    for (const std::string& host : PlatformFace::HostNames())
      engine::WebRequests::MapHost(host, 443, "127.0.0.1", face.Port());
  }
  ~PlatformClientsTest() override {
    engine::WebRequests::ResetForTests();  // kept-open connections go before the face
    KXW::SDKAuth::ResetForTests();
    KXW::SDKLogin::_inst = nullptr;
    KXW::AMLoginProxy::ResetForTests();
    KXW::Login::Proxy::ResetForTests();
    KXW::Login::Proxy::ResetSharedForTests();
  }

  PlatformFace face;
};

TEST_F(PlatformClientsTest, SignInUploadAndDownload) {
  std::optional<ResultCode> signedIn;
  KXW::SDKAuth::Initalize(
      Platform::Anonymous,
      [&](ResultCode, const std::string&, const std::any&) {
        KXW::SDKAuth::Login(
            Platform::Anonymous, nullptr,
            [&](ResultCode code, const std::string&, const std::any&) { signedIn = code; }, false);
      },
      "udid-1", "sample-client", false);
  Drive();
  ASSERT_EQ(signedIn, ResultCode::OK);
  EXPECT_EQ(KXW::SDKAuth::AccessToken(Platform::Anonymous).size(), 48u);
  EXPECT_EQ(KXW::SDKAuth::AccountID(Platform::Anonymous), "10001");

  KXW::DataTransferManager manager;
  manager.UploadAddress = PlatformFace::UploadAddress();
  manager.AccessToken = "only-a-fallback";  // the sign-in's token goes
  auto upload = manager.CreateUploadTask();
  ASSERT_TRUE(upload);
  upload->TransferData = {'s', 'a', 'v', 'e', 0, 0xff};
  upload->DataMIME = "application/octet-stream";
  upload->DirPrefix = "saves";
  upload->FileName = "slot/1.bin";
  upload->Env = "sample";
  upload->Upload([](const std::shared_ptr<KXW::DataUploadTask>&) {});
  Drive();
  ASSERT_TRUE(upload->TaskSucceeded());
  EXPECT_EQ(upload->DownloadURL, "https://files.kxw.localhost/files/sample/saves/slot/1.bin");

  auto download = manager.CreateDownloadTask();
  download->FileURL = *upload->DownloadURL;
  download->Download([](const std::shared_ptr<KXW::DataDownloadTask>&) {});
  Drive();
  ASSERT_TRUE(download->DownloadSucceeded());
  EXPECT_EQ(*download->DownloadedData, upload->TransferData);
  EXPECT_EQ(download->DataMIME, "application/octet-stream");
  EXPECT_EQ(download->FileName, "attachment; filename=\"1.bin\"");
}

}  // namespace
}  // namespace sample_backend
