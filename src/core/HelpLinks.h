// The links the help commands hand to the desktop: the addresses and their defaults, the
// feedback and "Send mail..." mailto links, the facts of the system the feedback mail reports,
// and where the help page is. Pure rules, apart from reading the system's facts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Version.h"

// The addresses. Each is a setting (TLmkRegFile::ReadFeedbackAddress...); these are the
// values used when it is missing or malformed. The domain is one reserved for examples, so that
// a build nobody configured sends nothing to a stranger.
inline constexpr const char* DefaultFeedbackAddress = "mailto:feedback@lumko.example";
inline constexpr const char* DefaultWebSiteAddress = "https://lumko.example/";
inline constexpr const char* DefaultContactAddress = "notes@lumko.example";

inline constexpr const char* ProgramName = "Lumko";
inline constexpr int ProgramVersionMajor = LumkoVersionMajor;
inline constexpr int ProgramVersionMinor = LumkoVersionMinor;
inline constexpr const char* UnknownFact = "(unknown)";

// One e-mail address (local part "@" domain, nothing that would end the address in a link).
bool IsMailAddress(std::string_view address);
// "mailto:" (any case) and one e-mail address.
bool IsMailtoAddress(std::string_view link);
// An http or https address with a host.
bool IsWebAddress(std::string_view url);

// The value percent-encoded as RFC 6068 asks, its bytes taken as UTF-8: an address keeps the
// unreserved characters and "@", a header value only the unreserved ones, so that no inserted
// "&", "?", "=", "#" or "%" can start a field or end the link.
std::string MailtoAddressEncode(std::string_view address);
std::string MailtoValueEncode(std::string_view value);

// What the feedback mail tells about the system; every field is shown as it is and holds
// UnknownFact where the system does not say.
struct TSystemFacts {
    std::string OsName = UnknownFact;    // "Linux" (uname's system name)
    std::string OsRelease = UnknownFact; // the kernel release, "6.1.0-18-amd64"
    std::string OsBuild = UnknownFact;   // the kernel's version string, "#1 SMP ..."
    std::string Csd;                     // the distribution's name; may be empty
    std::string Processors = UnknownFact;
    std::string Architecture = UnknownFact;
    std::string Family = UnknownFact;
    std::string Model = UnknownFact;
    std::string Stepping = UnknownFact;
};

struct TCpuIdentity {
    std::string Family = UnknownFact;
    std::string Model = UnknownFact;
    std::string Stepping = UnknownFact;
};
// The "cpu family", "model" and "stepping" of the first processor in the text of
// /proc/cpuinfo; UnknownFact for what it does not list (processors that are not x86).
TCpuIdentity ParseCpuInfo(std::string_view cpuinfo);

// uname, the number of processors and /proc/cpuinfo; Architecture and Csd stay for the
// caller, who knows them better.
TSystemFacts ReadSystemFacts();

// The template of the feedback link, the wording of the mail: "%s", "%d" and "%u" take the
// values in order, "%%" is a percent sign, a blank becomes "%20".
inline constexpr const char* FeedbackTemplate =
    "%s?subject=%s&body=Feedback from the user of programm \"%s\".%%0D%%0A%s %d.%d.%%0D%%0A"
    "Version OS: %s %s (Build %s)%%0D%%0AVersion CSD: %s%%0D%%0AProcessor's number: %u%%0D%%0A"
    "Processor's architecture: %s%%0D%%0AFamily: %u%%0D%%0AModel: %d%%0D%%0A"
    "Stepping: %d%%0D%%0A";

// The template with its blanks as "%20", its "%%" as "%" and each conversion replaced by the
// next of values, as they are. Too few or too many values is a programming error
// (std::logic_error).
std::string FillLinkTemplate(std::string_view linkTemplate, const std::vector<std::string>& values);

// The feedback link: to feedbackAddress ("mailto:..."), the program's name as subject, the
// facts in the body, every inserted value encoded.
std::string BuildFeedbackLink(const std::string& feedbackAddress, const TSystemFacts& facts);
// The link of "Send mail...": to contactAddress, with the notebook's name (UTF-8, may be empty)
// as subject.
std::string BuildSendMailLink(const std::string& contactAddress, std::string_view nameUtf8);

// Where the help page may be for a program in programFolder (with its trailing '/'): next to
// the program (a build tree), then in the installed tree's share/lumko.
std::vector<std::string> HelpFileCandidates(const std::string& programFolder);
// The first candidate that exists; the first one when none does, so a failure names it.
std::string FindHelpFile(const std::string& programFolder);
