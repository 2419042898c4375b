// The drive service under a long run of everything that can happen to it: requests of every
// kind from several clients, discs that play, stop, are inserted and ejected (good, broken and
// not discs at all), silent connections, and, in the second half, the service killed, stopped
// and told to end. Prints
// how every kind of request ended, the longest a request took, and the memory and descriptors
// of the services and of the clients' process before and after. Run by bench/drive-soak.
//   drivesoak ISSUE_DIR SECONDS
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cddrive/client.h"

namespace {

struct Usage {
  long rssKb = 0;
  int fds = 0;
  size_t silent = 0;  // the soak's silent connections open at the time
};

Usage Of(pid_t pid) {
  Usage u;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) u.rssKb = std::atol(line.c_str() + 6);
  }
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    ++u.fds;
  }
  return u;
}

int Raw(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: drivesoak ISSUE_DIR SECONDS\n");
    return 2;
  }
  std::string issue = std::filesystem::absolute(argv[1]).string();
  double seconds = std::atof(argv[2]);
  char pattern[] = "/tmp/kolibri-soak-XXXXXX";
  std::string scratch = mkdtemp(pattern);
  std::string dir = scratch + "/kolibri-cd";
  std::ofstream(scratch + "/bad.cue")
      << "FILE nowhere.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
  mkfifo((scratch + "/fifo").c_str(), 0600);
  const std::vector<std::string> discs = {issue + "/cd/disc.cue",   issue + "/cd/disc.cue",
                                          issue + "/cd/disc.cue",   scratch + "/bad.cue",
                                          scratch + "/fifo",        "/dev/null",
                                          scratch + "/missing.cue", ""};
  cd::ClientOptions options;
  options.dir = dir;
  options.helper = issue + "/kolibri-cd";
  options.source = discs[0];
  std::vector<cd::DriveClient> clients;
  for (int i = 0; i < 3; ++i) clients.emplace_back(options);

  std::mt19937 random(12345);
  std::map<std::string, std::map<std::string, int>> outcomes;
  std::map<pid_t, std::pair<Usage, uint64_t>> firstSeen;  // a service's usage when first seen
  std::map<pid_t, std::pair<Usage, uint64_t>> lastSeen;
  uint64_t longest = 0;
  std::string longestWhat;
  std::vector<int> silent;
  pid_t stopped = 0;
  uint64_t start = cd::MonotonicMicros(), until = start + static_cast<uint64_t>(seconds * 1e6);
  Usage selfBefore{};
  uint64_t nextReport = start + 60000000;
  int operations = 0;
  const char* const kStatus[] = {"ready", "no disc", "not ready"};
  while (cd::MonotonicMicros() < until) {
    cd::DriveClient& client = clients[random() % clients.size()];
    // The first half without signals: one service under everything else, for its figures.
    bool signals = cd::MonotonicMicros() - start > (until - start) / 2;
    int what = static_cast<int>(random() % (signals ? 100 : 80));
    if (what >= 80 && what < 84 && random() % 4) what = 84;
    std::string name, result;
    uint64_t began = cd::MonotonicMicros();
    CdDiscInfo toc;
    bool playing = false;
    cd::Reply state;
    if (what < 25) {
      name = "toc";
      result = kStatus[static_cast<int>(client.Disc(&toc, &playing))];
    } else if (what < 40) {
      name = "play";
      CdStatus s = client.Disc(&toc, &playing);
      if (s == CdStatus::Ready && toc.last >= toc.first) {
        int t = toc.first + static_cast<int>(random() % (toc.last - toc.first + 1));
        s = client.Play(toc.tracks[t].start, toc.leadOut - toc.tracks[t].start, &playing);
      }
      result = kStatus[static_cast<int>(s)];
    } else if (what < 50) {
      name = "stop";
      result = kStatus[static_cast<int>(client.Stop(&playing))];
    } else if (what < 60) {
      name = "insert";
      std::string error;
      result = client.Insert(discs[random() % discs.size()], &error) ? "read" : "refused";
    } else if (what < 65) {
      name = "eject";
      client.Eject();
      result = "done";
    } else if (what < 75) {
      name = "state";
      result = client.State(&state) ? "answered" : "no answer";
      if (result == "answered") {
        auto pid = static_cast<pid_t>(state.pid);
        Usage u = Of(pid);
        u.silent = silent.size();
        uint64_t now = cd::MonotonicMicros();
        // Its first figures once it has run a while (its disc read, its audio open).
        if (!firstSeen.count(pid) && now - start > 20000000) firstSeen[pid] = {u, now};
        lastSeen[pid] = {u, now};
      }
    } else if (what < 80) {
      name = "silent connection";
      int fd = Raw(dir + "/drive");
      if (fd >= 0) silent.push_back(fd);
      if (silent.size() > 100) {
        for (int i = 0; i < 50; ++i) close(silent[static_cast<size_t>(i)]);
        silent.erase(silent.begin(), silent.begin() + 50);
      }
      result = fd >= 0 ? "open" : "refused";
    } else if (what < 81 || (what < 84 && stopped)) {
      name = "SIGSTOP or SIGCONT";
      if (stopped) {
        kill(stopped, SIGCONT);
        stopped = 0;
        result = "continued";
      } else if (client.State(&state)) {
        stopped = static_cast<pid_t>(state.pid);
        kill(stopped, SIGSTOP);
        result = "stopped";
      } else {
        result = "none";
      }
    } else if (what < 84) {
      name = random() % 2 ? "SIGKILL" : "SIGTERM";
      if (client.State(&state)) {
        kill(static_cast<pid_t>(state.pid), name == "SIGKILL" ? SIGKILL : SIGTERM);
        result = "sent";
      } else {
        result = "none";
      }
    } else {
      name = "pause";
      usleep(static_cast<useconds_t>(random() % 300000));
      result = "slept";
    }
    uint64_t took = cd::MonotonicMicros() - began;
    if (name != "pause" && took > longest) {
      longest = took;
      longestWhat = name + " (" + result + ")";
    }
    ++outcomes[name][result];
    ++operations;
    if (operations == 200) selfBefore = Of(getpid());
    if (cd::MonotonicMicros() >= nextReport) {
      nextReport += 60000000;
      std::printf("%5.0f s: %d operations, %zu services seen\n",
                  static_cast<double>(cd::MonotonicMicros() - start) / 1e6, operations,
                  firstSeen.size());
      std::fflush(stdout);
    }
  }
  if (stopped) kill(stopped, SIGCONT);
  for (int fd : silent) close(fd);
  Usage selfAfter = Of(getpid());
  std::printf("\n%d operations in %.0f s; the longest request: %.2f s, %s\n", operations,
              static_cast<double>(cd::MonotonicMicros() - start) / 1e6,
              static_cast<double>(longest) / 1e6, longestWhat.c_str());
  for (const auto& [name, results] : outcomes) {
    std::printf("  %-20s", name.c_str());
    for (const auto& [result, count] : results) std::printf(" %s %d,", result.c_str(), count);
    std::printf("\n");
  }
  // The service that lived longest (the first half's), at its first look and its last.
  pid_t longestLived = 0;
  uint64_t life = 0;
  for (const auto& [pid, seen] : firstSeen) {
    uint64_t l = lastSeen[pid].second - seen.second;
    if (l >= life) {
      life = l;
      longestLived = pid;
    }
  }
  std::printf("\n%zu services in all\n", firstSeen.size());
  if (longestLived) {
    const Usage& a = firstSeen[longestLived].first;
    const Usage& b = lastSeen[longestLived].first;
    std::printf(
        "the longest-lived service, over %.0f s: %ld KB and %d descriptors (%zu silent "
        "connections open) at first, %ld KB and %d (%zu) at last\n",
        static_cast<double>(life) / 1e6, a.rssKb, a.fds, a.silent, b.rssKb, b.fds, b.silent);
  }
  std::printf(
      "the clients' process: %ld KB and %d descriptors after 200 operations, %ld KB and "
      "%d at the end\n",
      selfBefore.rssKb, selfBefore.fds, selfAfter.rssKb, selfAfter.fds);
  // Leave no service behind.
  cd::Reply state;
  if (clients[0].State(&state)) kill(static_cast<pid_t>(state.pid), SIGTERM);
  clients.clear();
  for (int i = 0; i < 500 && std::filesystem::exists(dir + "/drive"); ++i) usleep(10000);
  std::filesystem::remove_all(scratch);
  return 0;
}
