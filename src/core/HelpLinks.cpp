// The help commands' links and the system facts of the feedback mail.
#include "core/HelpLinks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <sys/utsname.h>

static bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

// Bytes found in keep stay as they are, besides the unreserved ones.
static std::string PercentEncode(std::string_view value, std::string_view keep) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        // isalnum of the C locale: bytes above 127 (UTF-8) are always encoded.
        if ((c < 0x80 && IsUnreserved(c)) || keep.find(ch) != std::string_view::npos) {
            out += ch;
        } else {
            out += '%';
            // The high half comes first: a blank, 0x20, becomes "%20".
            out += Hex[c >> 4];
            out += Hex[c & 0x0F];
        }
    }
    return out;
}

// The "@" stays readable, while a "?" in the address becomes "%3F" and cannot begin the link's
// fields.
std::string MailtoAddressEncode(std::string_view address) {
    return PercentEncode(address, "@");
}

// Nothing extra is kept: an "&" becomes "%26", so a value cannot run into the next field.
std::string MailtoValueEncode(std::string_view value) {
    return PercentEncode(value, {});
}

static bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // The casts matter: tolower is undefined for negative values, which bytes above 127
               // are where char is signed.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool IsMailAddress(std::string_view address) {
    const size_t at = address.find('@');
    // Asks for exactly one "@" with something on both sides: "a@b" passes, "@b", "a@" and "a@b@c"
    // do not.
    if (at == 0 || at == std::string_view::npos || at + 1 >= address.size() ||
        address.find('@', at + 1) != std::string_view::npos)
        return false;
    // The characters of a dot-atom address, less those that could end it in a link.
    return std::all_of(address.begin(), address.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x80 && (std::isalnum(c) != 0 ||
                            std::string_view("@.!$'*+^_`{|}~-").find(ch) != std::string_view::npos);
    });
}

// Takes a bare address only: "mailto:a@b?subject=x" is refused, since "?" is not among the
// characters IsMailAddress allows.
bool IsMailtoAddress(std::string_view link) {
    return StartsWithNoCase(link, "mailto:") && IsMailAddress(link.substr(7));
}

bool IsWebAddress(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else if (StartsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty())
        return false;
    return std::all_of(url.begin(), url.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        // Refuses blanks, control characters and bytes beyond ASCII anywhere in the address, so
        // other characters must already be encoded.
        return c > 0x20 && c < 0x7F;
    });
}

static std::string Trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// Reads "key : value" lines up to the second "processor" line. Lines without a colon are passed
// over, and a field that is not found keeps its initial value.
TCpuIdentity ParseCpuInfo(std::string_view cpuinfo) {
    TCpuIdentity id;
    bool seenProcessor = false;
    size_t pos = 0;
    while (pos < cpuinfo.size()) {
        size_t end = cpuinfo.find('\n', pos);
        if (end == std::string_view::npos)
            end = cpuinfo.size();
        const std::string_view line = cpuinfo.substr(pos, end - pos);
        // Without a final newline this is size + 1, which ends the loop as well.
        pos = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string key = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        if (key == "processor") {
            if (seenProcessor)
                break; // the first processor speaks for all
            seenProcessor = true;
        }
        if (value.empty())
            continue;
        // The whole key is compared, so "model name" does not overwrite the model.
        if (key == "cpu family")
            id.Family = value;
        else if (key == "model")
            id.Model = value;
        else if (key == "stepping")
            id.Stepping = value;
    }
    return id;
}

TSystemFacts ReadSystemFacts() {
    TSystemFacts facts;
    utsname u{};
    if (uname(&u) == 0) {
        facts.OsName = u.sysname;
        facts.OsRelease = u.release;
        facts.OsBuild = u.version;
    }
    // hardware_concurrency returns 0 when the number is not known; Processors is then left unset.
    if (const unsigned n = std::thread::hardware_concurrency(); n > 0)
        facts.Processors = std::to_string(n);
    std::ifstream in("/proc/cpuinfo");
    // A file that cannot be opened reads as empty text, and the processor's fields then come out
    // as ParseCpuInfo starts them.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const TCpuIdentity id = ParseCpuInfo(text);
    facts.Family = id.Family;
    facts.Model = id.Model;
    facts.Stepping = id.Stepping;
    return facts;
}

// Each %s, %d or %u takes the next value as it stands, so the caller must have encoded it:
// "%s?n=%d" with "mailto:a@b" and "5" gives "mailto:a@b?n=5". The number of values must fit
// exactly, or logic_error is thrown.
std::string FillLinkTemplate(std::string_view linkTemplate, const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < linkTemplate.size(); ++i) {
        const char c = linkTemplate[i];
        // Only blanks of the template itself are encoded; those inside values are not touched.
        if (c == ' ') {
            out += "%20";
        } else if (c != '%') {
            out += c;
        } else if (i + 1 < linkTemplate.size() && linkTemplate[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (i + 1 < linkTemplate.size() &&
                   std::string_view("sdu").find(linkTemplate[i + 1]) != std::string_view::npos) {
            if (next >= values.size())
                throw std::logic_error("too few values for the link template");
            out += values[next++];
            ++i;
        } else {
            // Also reached by a single "%" at the end of the template.
            throw std::logic_error("bad conversion in the link template");
        }
    }
    if (next != values.size())
        throw std::logic_error("too many values for the link template");
    return out;
}

// "mailto:" and the encoded address, whatever case the prefix had.
static std::string MailtoTo(const std::string& feedbackAddress) {
    std::string_view address = feedbackAddress;
    // Left in place, the prefix would be encoded with the address, its colon as "%3A", behind a
    // second "mailto:".
    if (StartsWithNoCase(address, "mailto:"))
        address.remove_prefix(7);
    return "mailto:" + MailtoAddressEncode(address);
}

std::string BuildFeedbackLink(const std::string& feedbackAddress, const TSystemFacts& facts) {
    const auto v = [](const std::string& s) { return MailtoValueEncode(s); };
    // The values must stand in the order of the template's conversions; FillLinkTemplate checks
    // their number, not their order. The first is already encoded by MailtoTo, and encoding it
    // again would spoil its colon and percent signs.
    return FillLinkTemplate(FeedbackTemplate,
                            {MailtoTo(feedbackAddress), v(ProgramName), v(ProgramName),
                             v("Version"), std::to_string(ProgramVersionMajor),
                             std::to_string(ProgramVersionMinor), v(facts.OsName),
                             v(facts.OsRelease), v(facts.OsBuild), v(facts.Csd),
                             v(facts.Processors), v(facts.Architecture), v(facts.Family),
                             v(facts.Model), v(facts.Stepping)});
}

// Expects the bare address: unlike MailtoTo, it does not take off a "mailto:" prefix.
std::string BuildSendMailLink(const std::string& contactAddress, std::string_view nameUtf8) {
    return "mailto:" + MailtoAddressEncode(contactAddress) +
           "?subject=" + MailtoValueEncode(nameUtf8);
}

std::vector<std::string> HelpFileCandidates(const std::string& programFolder) {
    namespace fs = std::filesystem;
    // programFolder must end with a slash, as the name is appended directly. From
    // "/opt/lumko/bin/" the second path is "/opt/lumko/share/lumko/Lumko.html"; the ".." is
    // resolved in the text alone, without looking at the disk.
    return {programFolder + "Lumko.html",
            (fs::path(programFolder) / ".." / "share" / "lumko" / "Lumko.html")
                .lexically_normal()
                .string()};
}

std::string FindHelpFile(const std::string& programFolder) {
    const std::vector<std::string> candidates = HelpFileCandidates(programFolder);
    for (const std::string& c : candidates) {
        // With an error code, a path that cannot be examined counts as missing instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(c, ec))
            return c;
    }
    // With no file found, the first candidate is returned all the same, so the result may name a
    // file that does not exist.
    return candidates.front();
}
