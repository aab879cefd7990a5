#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/AcceptPolicy.h"
#include "sim/SimAccounts.h"
#include "sim/Tickets.h"
#include "sim/login/LoginAccounts.h"
#include "sim/login/LoginFaults.h"
#include "sim/login/LoginJournal.h"
#include "sim/login/LoginSession.h"

namespace sim {

// The simulated single-sign-on login host: a TCP server on 127.0.0.1 that runs the login
// exchange from the server's side for the accounts of a data directory, on threads of its own,
// and records the service tickets it issues in a ticket registry.
//
//   auto loginHost = sim::LoginHost::start(3100, sim::SimAccounts::defaultDataDir());
class LoginHost {
 public:
  // Connections served at once, each on a thread of its own, at most (fewer when the process
  // may open few descriptors, see AcceptPolicy); at the bound the one waiting longest on its
  // client makes room for a new one. Each also has its deadlines (LoginSession::Deadlines).
  static constexpr std::size_t kMaxConnections = 256;

  // Listens on `port` (0: any free port) and serves until stopped or destroyed. Nothing when
  // the accounts cannot be read or the port cannot be bound; the reason goes to the log.
  // The answer addend and the password salts are read from the settings now, on this thread.
  static std::unique_ptr<LoginHost> start(std::uint16_t port, const std::filesystem::path& dataDir,
                                          Tickets& tickets = Tickets::shared());

  LoginHost(SimAccounts accounts, Tickets& tickets, LoginSession::Secrets secrets);
  ~LoginHost();
  LoginHost(const LoginHost&) = delete;
  LoginHost& operator=(const LoginHost&) = delete;

  std::uint16_t port() const { return port_; }
  // Closes the listening socket and every connection, and waits for their threads.
  void stop();

  // Apply to connections accepted from now on.
  void setFaults(LoginFaults faults);
  void setDeadlines(LoginSession::Deadlines deadlines);
  const SimAccounts& accounts() const { return accounts_->all(); }
  // The accounts with the passwords changed since the start; the service interface shares them
  // (LoginAccounts::serve).
  const std::shared_ptr<LoginAccounts>& loginAccounts() const { return accounts_; }
  const LoginJournal& journal() const { return journal_; }
  // Accepts that failed so far (out of descriptors, ...); each waits before the next.
  std::size_t failedAccepts() const { return failedAccepts_; }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  bool listen(std::uint16_t port);
  void acceptLoop();
  void reapFinished();

  std::shared_ptr<LoginAccounts> accounts_;
  Tickets& tickets_;
  LoginSession::Secrets secrets_;
  LoginJournal journal_;
  mutable std::mutex mutex_;
  LoginFaults faults_;
  LoginSession::Deadlines deadlines_;
  ConnectionRoster roster_;
  std::list<Worker> workers_;
  int listenFd_ = -1;
  int stopFd_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptThread_;
  bool stopped_ = false;
  // Touched on the accept thread only.
  AcceptPolicy acceptPolicy_{kMaxConnections, "LoginHost"};
  std::atomic<std::size_t> failedAccepts_{0};
};

}  // namespace sim
