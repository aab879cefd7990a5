/*
 * Gives each login test a simulated login host on a free loopback port, a ticket registry of its
 * own for that host to issue into, and one login client created on first use. Tests call login or
 * loginWithDigest to run a whole exchange against that host. They then inspect result(),
 * errorText() and the host's journal of requests and issued tickets. TearDown destroys the client
 * before it stops the host. The free helpers turn bytes into base64, little-endian words and
 * spaced hex so tests can compare them.
 */
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/login/sso/SsoClient.h"
#include "shared/PasswordDigest.h"
#include "sim/SimAccounts.h"
#include "sim/Tickets.h"
#include "sim/login/LoginHost.h"
#include "tests/support/SandboxTest.h"

namespace ssotest {

// Standard base64 with padding and no line breaks, so 512 bytes give 4 * 171 = 684 characters, 64
// give 88 and 32 give 44.
inline std::string base64(std::string_view bytes) {
  // EVP_EncodeBlock writes a terminating NUL after the text, hence the extra byte; empty input
  // still gets a one-byte buffer and yields an empty string.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Reads four bytes at the offset as a little-endian word; nothing checks bounds, so at + 4 must
// not exceed the size.
inline std::uint32_t le32(std::string_view bytes, std::size_t at) {
  auto b = [&](std::size_t i) {
    // Converting through unsigned char keeps bytes of 0x80 and above from sign-extending into the
    // high bits.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
  };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// Lowercase two-digit hex joined by single spaces, so bytes 2 and 0 give "02 00"; empty input
// gives an empty string.
inline std::string hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

// A login host on a free loopback port with its own ticket registry, and one client.
class SsoTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // Port 0 lets the host pick a free port, read back through port(); passing tickets_ sends
    // issued tickets to this fixture's registry rather than the process-wide one.
    host_ = sim::LoginHost::start(0, sim::SimAccounts::defaultDataDir(), tickets_);
    ASSERT_TRUE(host_);
  }

  void TearDown() override {
    // The client goes first, so it is gone before the host it talked to stops.
    varsk::SsoClientDestroy(&client_);
    host_.reset();
    SandboxTest::TearDown();
  }

  // Hashes the plain password first; tests that need to pass a digest, or an over-long one, call
  // loginWithDigest directly.
  int login(const std::string& account, const std::string& password, int loginType,
            std::int32_t serviceId = 30010, std::int32_t budgetMs = 60000) {
    return loginWithDigest(account, varsk::passwordDigest(password), loginType, serviceId,
                           budgetMs);
  }

  int loginWithDigest(const std::string& account, const std::string& digest, int loginType,
                      std::int32_t serviceId = 30010, std::int32_t budgetMs = 60000,
                      const std::string& host = "127.0.0.1") {
    // Created once and then reused, so later logins in the same test run the same client again.
    if (!client_) varsk::SsoClientCreate(&client_);
    return varsk::SsoClientRun(&client_, host.c_str(), host_->port(), account.c_str(),
                               digest.c_str(), budgetMs, static_cast<std::int16_t>(loginType), 2,
                               serviceId);
  }

  // Dereferences what SsoClientResult returns, so call it only after a login has created the
  // client.
  const varsk::SsoLoginResult& result() { return *varsk::SsoClientResult(&client_); }
  std::string errorText() { return varsk::SsoClientErrorText(&client_); }

  // The bodies of the requests the host received, without their text headers.
  std::vector<std::string> requestBodies() const {
    std::vector<std::string> bodies;
    // Each journal entry is a whole request, and its body begins after the first blank line that
    // ends the text headers.
    for (const auto& r : host_->journal().requests())
      bodies.push_back(r.substr(r.find("\r\n\r\n") + 4));
    return bodies;
  }

  // Declared before host_, so it outlives the host even if the host is not reset explicitly.
  sim::Tickets tickets_;
  std::unique_ptr<sim::LoginHost> host_;
  varsk::CSsoClient* client_ = nullptr;
};

}  // namespace ssotest
