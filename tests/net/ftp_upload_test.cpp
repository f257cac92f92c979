#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli_app.h"
#include "foundation/files.h"
#include "foundation/stream.h"
#include "net/transfers.h"
#include "support/ftp_server.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace quillora {
namespace {

using test::FtpServer;
using test::TempDir;

// Every byte value, CR LF pairs and lone LFs included, over many 1024-byte blocks and a partial
// one: an upload in text mode or one that loses a block shows.
std::string BinaryPayload() {
  std::string bytes;
  for (int i = 0; i < 300 * 1024 + 77; ++i) bytes += static_cast<char>((i * 31 + i / 1024) & 0xFF);
  bytes += "\r\n\n\r";
  return bytes;
}

class FtpUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FtpServer::Python())
      GTEST_SKIP() << "FTP upload tests need python3 with pyftpdlib (Debian: python3-pyftpdlib)";
  }

  // The local file to upload, holding bytes.
  std::string Source(const std::string& bytes) {
    const std::string path = local_ / "source.bin";
    StringToFile(path, bytes);
    return path;
  }

  // The names the server's folder holds.
  std::vector<std::string> Served() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(served_.Path()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  test::ScriptedUI ui_;
  TempDir local_, served_;
};

TEST_F(FtpUploadTest, TheBytesArriveExactlyInPassiveAndActiveMode) {
  FtpServer server(served_.Path());
  const std::string payload = BinaryPayload();
  const std::string source = Source(payload);
  for (const bool passive : {true, false}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    const std::string name = passive ? "passive.bin" : "active.bin";
    std::vector<TProgressStage> stages;
    int64_t last_done = -1, last_total = 0;
    const TTransferProgressEvent progress = [&](int64_t done, int64_t total, TProgressStage stage) {
      if (stage == psWaiting) return;
      if (stages.empty() || stages.back() != stage) stages.push_back(stage);
      last_done = done;
      last_total = total;
    };
    ASSERT_EQ(TransferResultText(
                  UploadFile(server.Url(name), source, "", "", passive, progress, nullptr)),
              "No error");
    EXPECT_EQ(FileToString(served_ / name), payload);
    EXPECT_EQ(stages, (std::vector<TProgressStage>{psInitializing, psConnecting, psUploading,
                                                   psDisconnecting, psDone}));
    EXPECT_EQ(last_done, static_cast<int64_t>(payload.size()));
    EXPECT_EQ(last_total, static_cast<int64_t>(payload.size()));
  }
  // An existing remote file is replaced, not appended to.
  const std::string shorter = "replaced\r\n";
  ASSERT_EQ(TransferResultText(
                UploadFile(server.Url("passive.bin"), Source(shorter), "", "", true, {}, nullptr)),
            "No error");
  EXPECT_EQ(FileToString(served_ / "passive.bin"), shorter);
}

TEST_F(FtpUploadTest, LoginCredentialsFromTheCallerOrTheAddress) {
  FtpServer server(served_.Path(), "quill", "s3cret");
  const std::string source = Source("with a login\n");
  const std::string address = "ftp://quill:s3cret@127.0.0.1:" + std::to_string(server.Port());
  const std::string wrong_in_address =
      "ftp://quill:wrong@127.0.0.1:" + std::to_string(server.Port());
  // A refused login (or one the server does not offer) ends the worker before a byte is sent:
  // the worker's connection failure becomes the blocking call's short-upload time-out.
  struct Case {
    std::string url, user, password;
    TTransferResult expected;
  };
  const std::vector<Case> cases = {
      {server.Url("given.txt"), "quill", "s3cret", trNoError},
      {address + "/in-address.txt", "", "", trNoError},
      // The caller's password replaces the address's, and so does a wrong one.
      {wrong_in_address + "/replaced.txt", "", "s3cret", trNoError},
      {address + "/replaced-wrong.txt", "", "wrong", trServerTimeout},
      {server.Url("anonymous.txt"), "", "", trServerTimeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + " " + c.user + ":" + c.password);
    EXPECT_EQ(TransferResultText(UploadFile(c.url, source, c.user, c.password, true, {}, nullptr)),
              TransferResultText(c.expected));
  }
  TFileStream stream(source, TFileStream::Mode::Read);
  TUploadThread worker({server.Url("wrong.txt"), "quill", "wrong", &stream, true, {}, nullptr});
  worker.Wait();
  EXPECT_EQ(TransferResultText(worker.Result()), TransferResultText(trConnectionFailed));
  EXPECT_EQ(worker.BytesDone(), 0);

  std::vector<std::string> served = Served();
  std::sort(served.begin(), served.end());
  EXPECT_EQ(served, (std::vector<std::string>{"given.txt", "in-address.txt", "replaced.txt"}));
  EXPECT_EQ(FileToString(served_ / "in-address.txt"), "with a login\n");
}

TEST_F(FtpUploadTest, UnreadableSourcesAndUnwritableTargetsFail) {
  FtpServer server(served_.Path());
  // Nothing is sent for a missing local file.
  EXPECT_EQ(TransferResultText(UploadFile(server.Url("missing.bin"), local_ / "missing.bin", "", "",
                                          true, {}, nullptr)),
            TransferResultText(trCannotLoad));
  // The server does not create folders: the remote file cannot be opened, nothing was sent.
  EXPECT_EQ(TransferResultText(UploadFile(server.Url("no/such/folder.bin"), Source("payload"), "",
                                          "", true, {}, nullptr)),
            TransferResultText(trServerTimeout));
  // An empty file sends everything there is, so only the worker's own result speaks.
  EXPECT_EQ(TransferResultText(
                UploadFile(server.Url("no/such/empty.bin"), Source(""), "", "", true, {}, nullptr)),
            TransferResultText(trConnectionFailed));
  EXPECT_TRUE(Served().empty());
}

struct CliRun {
  int status;
  std::string out, err;
};

CliRun Cli(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  const int status = cli::RunCli(args, in, out, err);
  return {status, out.str(), err.str()};
}

TEST_F(FtpUploadTest, PutCommandWritesTheResultText) {
  FtpServer server(served_.Path(), "quill", "s3cret");
  const std::string source = Source("put through the command line\r\n");

  CliRun r = Cli({"transfer", "put", source, server.Url("put.txt"), "--user", "quill", "--password",
                  "s3cret", "--passive"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "No error\n");
  EXPECT_EQ(FileToString(served_ / "put.txt"), "put through the command line\r\n");

  r = Cli({"transfer", "put", source, server.Url("refused.txt"), "--user", "quill", "--password",
           "wrong", "--passive"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Server timeout\n");

  r = Cli({"transfer", "put", local_ / "missing.bin", server.Url("missing.txt"), "--passive"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Cannot load\n");
  EXPECT_EQ(Served(), std::vector<std::string>{"put.txt"});
}

}  // namespace
}  // namespace quillora
