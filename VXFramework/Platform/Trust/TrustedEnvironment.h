#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The environment is input too: what the libraries read through it (HOME, the XDG folders,
// fontconfig's and the compose file, module paths, the session bus) and what the programs started
// are given must name no place another local user could change. Root started with another user's
// environment (sudo -E, su -m) gets its own home (or a private empty one) instead of theirs.
// Plain C++ and POSIX, like the rest of vx_trust.

// One change the sound environment needs: the variable's new value, or none to remove it.
struct SEnvironmentChange
{
    std::string name;
    std::optional<std::string> value;
};

// What PlanSoundEnvironment decided: the changes, in order, and one notice for each, saying what
// was given, what replaces it and why (without the program's name).
struct SEnvironmentPlan
{
    std::vector<SEnvironmentChange> changes;
    std::vector<std::string> notices;
};

// The changes that make the environment given sound. ownHome is the effective user's home from the
// password database; makePrivateHome makes a private empty folder (empty with why when it cannot),
// asked for only when HOME must be replaced and ownHome does not pass either. A caller whose values
// all pass gets no change.
SEnvironmentPlan PlanSoundEnvironment(const std::map<std::string, std::string>& given,
                                      const std::string& ownHome,
                                      const std::function<std::string(std::string& why)>& makePrivateHome);

// Applies PlanSoundEnvironment to the process's own environment, says on stderr once what was
// replaced, and keeps the caller's values for CallerEnvironment. Call it first thing in main, before
// a library reads the environment or a thread starts. A private home made here is removed at exit
// (RemovePrivateHome, for the program's own endings that skip the exit handlers).
void MakeProcessEnvironmentSound();

// The variable as the caller gave it, before MakeProcessEnvironmentSound; empty when it was not set.
// For the program's own checks and messages, which must name what the caller gave.
std::string CallerEnvironment(const char* name);

// The notices of MakeProcessEnvironmentSound not yet taken, one a line, each beginning
// "environment: ", for the debug log.
std::string TakeEnvironmentNotices();

// The private home made in place of HOME, empty when none was.
std::string GetPrivateHome();

// Removes the private home and what was put in it; only in the process that made it, once.
// Async-signal-safe.
void RemovePrivateHome();
