// packaging/install.sh (with post-install.sh and data-files.sh) and uninstall.sh, the
// real scripts, run as root against a data folder whose owner, the service user, attacks
// them: a process of that user that swaps Log for a link to a folder of victim files the
// moment the install starts giving Log's files to their owner, and hard links to victim
// files at the names the install changes. The install runs in a mount namespace of its
// own, where the service user is named as the install expects; the package install and
// the build are left out (stand-ins on PATH); a temporary folder stands in for /etc.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/Version.h"
#include "tests/TestSandbox.h"
#include "tests/TestUser.h"
#include "tests/ProgramRun.h"

namespace {

namespace fs = boost::filesystem;
using corvane_test::ReadFile;
using corvane_test::WriteFile;

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  nlink_t links;
};

Owner OwnerOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return {static_cast<uid_t>(-1), static_cast<gid_t>(-1), 0, 0};
  return {status.st_uid, status.st_gid, status.st_mode & 07777, status.st_nlink};
}

// The files the service user aims at: their names, modes and texts, and one more that it
// reaches through hard links.
struct Victim {
  const char* name;
  mode_t mode;
};
constexpr Victim kVictims[] = {{"shadow", 0640}, {"passwd", 0644}, {"group", 0644}, {"gshadow", 0640}, {"hard", 0600}};

// A process of the service user that waits until one of the watched files of Log
// becomes its own (the install is giving Log's files to their owner) and then renames
// Log and puts a link to the victims' folder in its place. Exit status 0 once it has
// swapped, 1 when the install ended first.
class Attacker {
 public:
  Attacker(uid_t uid, gid_t gid, const fs::path& log, const fs::path& victims, const std::vector<fs::path>& watched) {
    if (::pipe(stop_) != 0) return;
    std::vector<std::string> paths;
    for (const fs::path& path : watched) paths.push_back(path.string());
    const std::string logPath = log.string();
    const std::string moved = log.string() + ".moved";
    const std::string target = victims.string();
    child_ = ::fork();
    if (child_ == 0) {
      ::close(stop_[1]);
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) _exit(2);
      pollfd stop{stop_[0], POLLIN, 0};
      while (::poll(&stop, 1, 0) == 0) {
        for (const std::string& path : paths) {
          struct stat status {};
          if (::lstat(path.c_str(), &status) == 0 && status.st_uid == uid) {
            const bool swapped = ::rename(logPath.c_str(), moved.c_str()) == 0 &&
                                 ::symlink(target.c_str(), logPath.c_str()) == 0;
            _exit(swapped ? 0 : 3);
          }
        }
      }
      _exit(1);
    }
    ::close(stop_[0]);
  }
  // Whether it swapped Log while the install ran; it stops looking now.
  int Finish() {
    if (child_ <= 0) return -1;
    ::close(stop_[1]);
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Attacker() { Finish(); }
  Attacker(const Attacker&) = delete;
  Attacker& operator=(const Attacker&) = delete;

 private:
  pid_t child_ = -1;
  int stop_[2] = {-1, -1};
};

// A machine of the test's own below a temporary root: the service user (a temporary
// user, named corvane in the passwd and group files the install sees), the data folder
// that user owns, the victims' folder, and stand-ins for cmake and dpkg-query.
class Machine {
 public:
  Machine() : service_("cvin") {
    ::chmod(Root().c_str(), 0755);
    for (const char* folder : {"etc", "bin", "victims", "prefix", "applications", "autostart", "units"}) {
      fs::create_directories(Root() / folder);
    }
    // A copy of the machine's /etc is laid over /etc for the install: a file laid over
    // /etc/passwd alone would drop out of sight the moment anything on the machine
    // replaced /etc/passwd (a user added by a test running beside this one), and the
    // install would then see, and add, the machine's own users.
    corvane_test::RunProgram({"/bin/cp", "-a", "/etc/.", (Root() / "etc").string()});
    for (const char* file : {"passwd", "group"}) {
      std::string text;
      std::ifstream in(std::string("/etc/") + file);
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("corvane:", 0) != 0) text += line + "\n";
      }
      const std::string ids = std::to_string(service_.Uid()) + ":" + std::to_string(service_.Gid());
      text += std::string(file) == "passwd" ? "corvane:x:" + ids + "::/nonexistent:/usr/sbin/nologin\n"
                                            : "corvane:x:" + std::to_string(service_.Gid()) + ":\n";
      WriteFile(Root() / "etc" / file, text);
    }
    corvane_test::WriteScript(Root() / "bin/cmake", "exit 0");
    corvane_test::WriteScript(Root() / "bin/dpkg-query", "printf 'install ok installed'");
    for (const Victim& victim : kVictims) {
      WriteFile(Victims() / victim.name, std::string(victim.name) + " of the machine\n");
      ::chmod((Victims() / victim.name).c_str(), victim.mode);
    }
    fs::create_directories(Log());
    ready_ = service_.Exists() && ::chown(Data().c_str(), service_.Uid(), service_.Gid()) == 0 &&
             ::chown(Log().c_str(), service_.Uid(), service_.Gid()) == 0;
  }
  bool Ready() const { return ready_; }
  const fs::path& Root() const { return root_.path(); }
  fs::path Data() const { return Root() / "var/lib/Hoxa/Zembrolite"; }
  fs::path Log() const { return Data() / "Log"; }
  fs::path Victims() const { return Root() / "victims"; }
  uid_t ServiceUid() const { return service_.Uid(); }
  gid_t ServiceGid() const { return service_.Gid(); }

  corvane_test::ProgramResult Install() const {
    return corvane_test::RunProgram(
        {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/bash", "-c",
         "mount --bind '" + (Root() / "etc").string() + "' /etc && exec env PATH='" + (Root() / "bin").string() +
             ":/usr/sbin:/usr/bin:/sbin:/bin' " + Places() + " bash '" + SOURCE_FOLDER + "/packaging/install.sh'"});
  }
  corvane_test::ProgramResult Uninstall() const {
    return corvane_test::RunProgram({"/bin/bash", "-c",
                                     "exec env " + Places() + " CORVANE_SYSTEMD_DIR='" + (Root() / "units").string() +
                                         "' '" + (Root() / "prefix/uninstall.sh").string() + "'"});
  }
  // Every victim as it was made.
  void ExpectVictimsUntouched() const {
    for (const Victim& victim : kVictims) {
      SCOPED_TRACE(victim.name);
      const Owner owner = OwnerOf(Victims() / victim.name);
      EXPECT_EQ(owner.uid, 0u);
      EXPECT_EQ(owner.gid, 0u);
      EXPECT_EQ(owner.mode, victim.mode);
      EXPECT_EQ(ReadFile(Victims() / victim.name), std::string(victim.name) + " of the machine\n");
    }
  }

 private:
  std::string Places() const {
    const std::string root = Root().string();
    return "CORVANE_ROOT='" + root + "' CORVANE_PREFIX='" + root + "/prefix' CORVANE_APPLICATIONS_DIR='" + root +
           "/applications' CORVANE_AUTOSTART_DIR='" + root + "/autostart' CORVANE_BUILD_DIR='" + BUILD_FOLDER + "'";
  }

  corvane_test::TempFolder root_;
  corvane_test::TemporaryUser service_;
  bool ready_ = false;
};

// An upgrade over a data folder that its owner has filled with long names in Log (the
// victims' names among them) and hard links to a victim: the install finishes, says what
// it left, changes no victim, neither through the link it finds at Log mid-run nor
// through a hard link, and gives every other file of Log to the service user; the
// uninstall that follows changes nothing there either.
TEST(Install, TheServiceUserCannotTurnTheInstallAgainstAnyFileOutsideItsFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to install and to make the service user";
  struct Case {
    const char* name;
    int files;  // long names in Log
    bool swap;  // Log swapped for a link mid-run
  };
  const Case cases[] = {{"hard links only", 100, false}, {"Log swapped mid-run, 150,000 names", 150000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine;
    ASSERT_TRUE(machine.Ready());
    std::vector<fs::path> watched;
    for (const Victim& victim : kVictims) {
      if (std::string(victim.name) != "hard") WriteFile(machine.Log() / victim.name, "");
    }
    const std::string longName(160, 'x');
    for (int i = 0; i < c.files; ++i) {
      const fs::path file = machine.Log() / (std::to_string(i) + longName);
      const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      ASSERT_GE(descriptor, 0) << file;
      ::close(descriptor);
      // Written by the collector as root before it had a user of its own: the install's
      // change of owner shows first on some of these.
      if (i % 100 == 0) watched.push_back(file);
    }
    // Hard links where the machine allows them to anyone (protected_hardlinks=0); made
    // here by root for the service user.
    const fs::path hard = machine.Victims() / "hard";
    for (const fs::path& name : {machine.Log() / "20240101.log", machine.Data() / "summarydata.xml.tmp",
                                 machine.Data() / "lineselect.xml", machine.Data() / "lineselect.xml.lock"}) {
      ASSERT_EQ(::link(hard.c_str(), name.c_str()), 0) << name;
    }

    std::optional<Attacker> attacker;
    if (c.swap) attacker.emplace(machine.ServiceUid(), machine.ServiceGid(), machine.Log(), machine.Victims(), watched);
    const auto started = std::chrono::steady_clock::now();
    const corvane_test::ProgramResult install = machine.Install();
    const auto took = std::chrono::steady_clock::now() - started;
    const int attack = attacker ? attacker->Finish() : 1;
    std::cout << c.name << ": install " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms, Log swapped: " << (attack == 0 ? "yes" : "no") << std::endl;

    EXPECT_EQ(install.exitStatus, 0) << install.output.substr(0, 4000);
    machine.ExpectVictimsUntouched();
    EXPECT_EQ(OwnerOf(hard).links, 3u) << "the hard links in Log and at the summary left as they are; those at "
                                          "lineselect.xml and its lock file replaced";
    EXPECT_NE(install.output.find("/Log/20240101.log: left as it is: a file with more than one name"),
              std::string::npos)
        << install.output.substr(0, 4000);
    // The install went on to its end: the shared files and their lock files are in
    // place, the hard link at lineselect.xml replaced by the default.
    EXPECT_TRUE(fs::exists(machine.Root() / "autostart/corvane-tray.desktop"));
    const Owner lineSelect = OwnerOf(machine.Data() / "lineselect.xml");
    EXPECT_EQ(lineSelect.links, 1u);
    EXPECT_EQ(lineSelect.mode, 0666u);
    EXPECT_EQ(ReadFile(machine.Data() / "lineselect.xml"),
              ReadFile(fs::path(SOURCE_FOLDER) / "packaging/defaults/lineselect.xml"));
    const Owner lock = OwnerOf(machine.Data() / "lineselect.xml.lock");
    EXPECT_EQ(lock.links, 1u);
    EXPECT_EQ(lock.uid, 0u);
    EXPECT_EQ(lock.mode, 0666u);
    // Every file of the real Log folder, wherever its owner moved it, is the service's.
    const fs::path log = fs::is_symlink(machine.Log()) ? fs::path(machine.Log().string() + ".moved") : machine.Log();
    int others = 0;
    for (fs::directory_iterator entry(log), end; entry != end; ++entry) {
      const Owner owner = OwnerOf(entry->path());
      if (owner.links == 1 && owner.uid != machine.ServiceUid()) ++others;
    }
    EXPECT_EQ(others, 0) << "files of Log left to root";
    const Owner data = OwnerOf(machine.Data());
    EXPECT_EQ(data.uid, machine.ServiceUid());
    EXPECT_EQ(data.mode, 0755u);

    const corvane_test::ProgramResult uninstall = machine.Uninstall();
    EXPECT_EQ(uninstall.exitStatus, 0) << uninstall.output;
    EXPECT_FALSE(fs::exists(machine.Root() / "prefix"));
    EXPECT_TRUE(fs::exists(machine.Data() / "lineselect.xml"));
    machine.ExpectVictimsUntouched();
  }
}

// Links at the names the install works on, put there before it runs: Log itself and the
// summary files. Nothing is followed, the install says so and finishes.
TEST(Install, LinksAtLogAndAtTheSummaryFilesLeadNowhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to install and to make the service user";
  Machine machine;
  ASSERT_TRUE(machine.Ready());
  fs::rename(machine.Log(), machine.Data() / "Log.moved");
  fs::create_symlink(machine.Victims(), machine.Log());
  fs::create_symlink(machine.Victims() / "shadow", machine.Data() / "summarydata.xml");
  const corvane_test::ProgramResult install = machine.Install();
  EXPECT_EQ(install.exitStatus, 0) << install.output;
  machine.ExpectVictimsUntouched();
  EXPECT_NE(install.output.find("/Log: left as it is: a link or no folder"), std::string::npos) << install.output;
  EXPECT_NE(install.output.find("/summarydata.xml: left as it is: a link"), std::string::npos) << install.output;
  EXPECT_TRUE(fs::exists(machine.Root() / "autostart/corvane-tray.desktop"));
}

// sysinfo.xml across installs: the installed version becomes this build's, whatever an
// earlier install left, and the last check the tray programs keep there stays, in the
// file's own layout; a file that holds no version, or a link, gives way to the build's
// file. Nothing at the names the install works on is followed.
TEST(Install, SetsTheInstalledVersionAndKeepsTheLastCheck) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to install and to make the service user";
  const std::string built = ReadFile(fs::path(BUILD_FOLDER) / "packaging/sysinfo.xml");
  ASSERT_NE(built.find("    <version>" CORVANE_VERSION "</version>\r\n"), std::string::npos) << built;
  const std::string check =
      "    <update_chk>\r\n        <date>20160316</date>\r\n        <version>1.2.0</version>\r\n    </update_chk>\r\n";
  const std::string trayLayout =
      std::string("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<system_info>\r\n");
  const std::string recordFirst =
      "<s><update_chk><date>20160316</date><version>1.2.0</version></update_chk><!-- <version>0.1.0</version> -->";
  enum class Put { kNothing, kText, kLinkToVictim };
  struct Case {
    const char* name;
    Put put;
    std::string text;
    bool newNameLinked;  // the folder's owner put a link at the name of the new text
    std::string expected;
    const char* said;
  };
  const Case cases[] = {
      {"first install", Put::kNothing, "", false, built, nullptr},
      {"upgrade in the tray's layout", Put::kText,
       trayLayout + "    <version>0.9.0</version>\r\n" + check + "</system_info>\r\n", true,
       trayLayout + "    <version>" CORVANE_VERSION "</version>\r\n" + check + "</system_info>\r\n", nullptr},
      {"record first, a version in a comment", Put::kText, recordFirst + "<version id=\"a\">0.9</version></s>", false,
       recordFirst + "<version id=\"a\">" CORVANE_VERSION "</version></s>", nullptr},
      {"no installed version", Put::kText, "<system_info>\r\n" + check + "</system_info>\r\n", false, built,
       "/sysinfo.xml: no installed version to set; replaced by the default"},
      {"larger than the tray reads", Put::kText,
       "<system_info><version>0.9.0</version>" + std::string(64 * 1024, ' ') + "</system_info>", false, built,
       "/sysinfo.xml: no installed version to set; replaced by the default"},
      {"a link to a victim", Put::kLinkToVictim, "", false, built, nullptr},
  };
  // One machine for all, installed on again and again.
  Machine machine;
  ASSERT_TRUE(machine.Ready());
  const fs::path sysinfo = machine.Data() / "sysinfo.xml";
  const fs::path newName = machine.Data() / "sysinfo.xml.new";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(sysinfo);
    fs::remove(newName);
    if (c.put == Put::kText) WriteFile(sysinfo, c.text);
    if (c.put == Put::kLinkToVictim) fs::create_symlink(machine.Victims() / "passwd", sysinfo);
    if (c.newNameLinked) fs::create_symlink(machine.Victims() / "shadow", newName);

    const corvane_test::ProgramResult install = machine.Install();
    EXPECT_EQ(install.exitStatus, 0) << install.output;
    machine.ExpectVictimsUntouched();
    EXPECT_FALSE(fs::is_symlink(sysinfo));
    EXPECT_EQ(OwnerOf(sysinfo).links, 1u);
    EXPECT_EQ(ReadFile(sysinfo), c.expected);
    EXPECT_FALSE(fs::exists(fs::symlink_status(newName))) << "nothing left at the new text's name";
    if (c.said) {
      EXPECT_NE(install.output.find(c.said), std::string::npos) << install.output;
    }
  }
}

// Between the install's look at sysinfo.xml and its setting of the version, the data
// folder's owner may put a link, or a second name of another file, at that name: the
// version step leaves it as it is and takes nothing of the file behind it into
// sysinfo.xml, which every user may read.
TEST(Install, TheVersionStepReadsThroughNoLinkAndNoSecondName) {
  const struct {
    const char* name;
    bool hard;
  } cases[] = {{"a link", false}, {"a second name", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    corvane_test::TempFolder root;
    const fs::path victim = root.path() / "victim";
    const fs::path sysinfo = root.path() / "sysinfo.xml";
    WriteFile(victim, "<secret><version>0.9.0</version>of the machine</secret>");
    ::chmod(victim.c_str(), 0600);
    if (c.hard) {
      fs::create_hard_link(victim, sysinfo);
    } else {
      fs::create_symlink(victim, sysinfo);
    }
    const corvane_test::ProgramResult run = corvane_test::RunProgram(
        {"/bin/bash", "-c",
         "cd '" SOURCE_FOLDER "' && . packaging/data-files.sh && data_file_version '" + sysinfo.string() + "' '" +
             BUILD_FOLDER + "/packaging/sysinfo.xml'"});
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_NE(run.output.find(sysinfo.string() + ": left as it is"), std::string::npos) << run.output;
    EXPECT_EQ(fs::is_symlink(sysinfo), !c.hard);
    EXPECT_EQ(ReadFile(victim), "<secret><version>0.9.0</version>of the machine</secret>");
    EXPECT_EQ(ReadFile(sysinfo), ReadFile(victim));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.path() / "sysinfo.xml.new")));
  }
}

}  // namespace
