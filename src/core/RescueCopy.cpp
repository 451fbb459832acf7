/*
 * Packs a notebook snapshot into one checksummed image, reads it back, and keeps it on disk under
 * a lock. EncodeRescueCopy and DecodeRescueCopy handle the fields in the same order, so a change
 * in one needs its mirror in the other. On recovery, ScanRescueCopies locks and decodes the
 * copies, CheckRescueBase judges the saved file, and the image it read goes on to RestoreWhole or
 * RestoreChanged. The items' texts are views, so the bytes behind them must outlive their use.
 */
#include "core/RescueCopy.h"

#include "core/Backups.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core/Errors.h"
#include "core/NibFormat.h"
#include "core/OpenRequest.h"
#include "core/SectionTree.h"
#include "core/uSection.h"

namespace {

// Compared before anything is decoded: changing it makes DecodeRescueCopy refuse the copies
// already on disk as damaged.
constexpr std::string_view Magic = "LMKRESCUE\x01";
// ScanRescueCopies compares exactly four characters with it, so a longer or shorter extension
// needs that count changed too. Names ending in .tmp, .lock or .damaged do not match and stay out
// of the scan.
constexpr const char* CopyExt = ".lrc";
std::atomic<int> WriteFault{0};

std::string Reason(int error) { return std::strerror(error); }

// [[noreturn]] lets TReader::Var end in this call without a return value.
[[noreturn]] void Damaged() { throw ELumkoError("the rescue copy is damaged"); }

// Fixed-width integers go out lowest byte first, built by shifts; TReader puts them together again
// from the highest byte down.
class TWriter {
public:
    void U8(uint8_t v) { Out += static_cast<char>(v); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            Out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            Out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    // Seven bits per byte, lowest first, the top bit set while more follow: 300 becomes AC 02, and
    // a value below 128 takes one byte.
    void Var(uint64_t v) {
        while (v >= 0x80) {
            Out += static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        Out += static_cast<char>(v);
    }
    void Str(std::string_view s) {
        Var(s.size());
        Out.append(s);
    }
    std::string Out;
};

// A cursor over bytes it does not own: Str returns views into them, so they must outlive what is
// read. Every read ends in Take, which throws at a short image.
class TReader {
public:
    explicit TReader(std::string_view in) : In(in) {}
    uint8_t U8() { return static_cast<uint8_t>(Take(1)[0]); }
    uint32_t U32() {
        const std::string_view b = Take(4);
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(b[static_cast<size_t>(i)]);
        return v;
    }
    uint64_t U64() {
        const std::string_view b = Take(8);
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(b[static_cast<size_t>(i)]);
        return v;
    }
    // The shifts 0, 7, ... 63 allow ten bytes, enough for 64 bits; a tenth byte that still
    // announces another means damage.
    uint64_t Var() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = U8();
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        Damaged();
    }
    std::string_view Str() {
        const uint64_t n = Var();
        // Compared at 64 bits, before the cast: where size_t is narrower, a huge length could
        // otherwise shrink to a plausible one.
        if (n > In.size() - Pos)
            Damaged();
        return Take(static_cast<size_t>(n));
    }
    bool AtEnd() const { return Pos == In.size(); }

private:
    std::string_view Take(size_t n) {
        // Pos never passes In.size(), so the subtraction cannot wrap, while Pos + n could overflow
        // for a large n.
        if (n > In.size() - Pos)
            Damaged();
        const std::string_view b = In.substr(Pos, n);
        Pos += n;
        return b;
    }
    std::string_view In;
    size_t Pos = 0;
};

// An existing folder counts as success and keeps its mode; 0700 applies to a folder made here.
bool MakeDir(const std::string& dir, std::string* error) {
    if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    if (error)
        *error = FormatStr("Cannot create the folder \"%s\". %s", dir.c_str(), Reason(errno).c_str());
    return false;
}

// A rename is recorded in the folder, which an fsync of the file itself does not cover. Best
// effort: a folder that cannot be opened or synced raises no error.
void SyncFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string RescueFolder() {
    return LumkoStateFolder() + "/rescue";
}

// The search starts at 1 to skip the root slash: for /a/b/c the loop makes /a and /a/b and leaves
// the last folder to CheckPrivateFolder.
bool PrepareRescueFolder(const std::string& folder, std::string* error) {
    // The folders above are the user's: made when missing, as mkdir -p would.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        if (!MakeDir(folder.substr(0, slash), error))
            return false;
    return CheckPrivateFolder(folder, true, error);
}

// Each 32-byte block feeds one 8-byte word to each lane, the lanes are folded together, and the
// remaining bytes go in singly: 70 bytes make two blocks and six single bytes. The results are
// stored in copies, so altering a constant or a step makes existing copies fail their check.
uint64_t RescueHash(std::string_view bytes, uint64_t seed) {
    constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
    // With the length mixed in first, inputs that differ only in trailing zero bytes start from
    // different states.
    uint64_t h = seed ^ (bytes.size() * K);
    size_t i = 0;
    // Four lanes, so that the multiplications do not wait on each other.
    uint64_t lane[4] = {h, h ^ 1, h ^ 2, h ^ 3};
    for (; i + 32 <= bytes.size(); i += 32)
        for (int l = 0; l < 4; ++l) {
            uint64_t w;
            // memcpy reads the word at any alignment, which a cast pointer would not be allowed to
            // do.
            std::memcpy(&w, bytes.data() + i + 8 * l, 8);
            lane[l] = (lane[l] ^ w) * K;
            lane[l] ^= lane[l] >> 29;
        }
    for (int l = 0; l < 4; ++l)
        h = (h ^ lane[l]) * K;
    for (; i < bytes.size(); ++i)
        h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001B3ull;
    h ^= h >> 31;
    return h * K;
}

// Each step builds on the last, so the order of refs counts, and the index is mixed in so that
// equal texts at other places give another sum. Without refs the result is the starting constant,
// whatever the file holds.
uint64_t ReferredChecksum(const std::vector<uint64_t>& sectionHashes,
                          const std::vector<uint32_t>& refs) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint32_t r : refs) {
        // An index past the end counts as hash 0 instead of failing, so a file that has lost
        // sections can still be compared.
        const uint64_t part = r < sectionHashes.size() ? sectionHashes[r] : 0;
        h = (h ^ part ^ (static_cast<uint64_t>(r) << 32)) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    return h;
}

// Only the texts are hashed: a section renamed in the saved file, with its place and text kept,
// leaves the checksum as it was.
std::vector<uint64_t> SectionHashes(const TNibData& data) {
    std::vector<uint64_t> out;
    out.reserve(data.Items.size());
    for (const TNibItem& item : data.Items)
        out.push_back(RescueHash(item.Content));
    return out;
}

std::vector<uint32_t> TRescueCopy::Refs() const {
    std::vector<uint32_t> refs;
    for (const TRescueItem& item : Items)
        if (item.Referred)
            refs.push_back(item.BaseIndex);
    return refs;
}

std::string EncodeRescueCopy(const TRescueCopy& copy) {
    TWriter w;
    size_t textBytes = copy.Header.size();
    // The 32 bytes per item are an allowance for its packed numbers; the reserve only saves
    // reallocations, and the string still grows when it falls short.
    for (const TRescueItem& item : copy.Items)
        textBytes += item.Name.size() + item.Text.size() + 32;
    w.Out.reserve(textBytes + 256);
    w.Out.append(Magic);
    w.U64(static_cast<uint64_t>(copy.TimeMs));
    w.Str(copy.OriginalPath);
    w.U8(copy.Base.Exists ? 1 : 0);
    w.U64(copy.Base.Device);
    w.U64(copy.Base.Inode);
    w.U64(static_cast<uint64_t>(copy.Base.Size));
    w.U64(static_cast<uint64_t>(copy.Base.ModifiedNs));
    w.U64(copy.BaseChecksum);
    w.Str(copy.Header);
    w.U32(static_cast<uint32_t>(copy.Selected));
    w.U32(static_cast<uint32_t>(copy.SelStart));
    w.U32(static_cast<uint32_t>(copy.SelEnd));
    w.U32(static_cast<uint32_t>(copy.TopLine));
    w.U32(static_cast<uint32_t>(copy.Items.size()));
    // The outline of a big notebook is most of a copy: levels, kinds and references are
    // packed, a reference as the step from the one before (mostly 1).
    int64_t next = 0;
    for (const TRescueItem& item : copy.Items) {
        // The lowest bit tells a reference from an own text and the rest is the level: a referred
        // section at level 3 is written as 7.
        w.Var(static_cast<uint64_t>(item.Level) * 2 + (item.Referred ? 1 : 0));
        w.Str(item.Name);
        if (item.Referred) {
            const int64_t step = static_cast<int64_t>(item.BaseIndex) - next;
            // Steps forward become even numbers and steps back odd ones, so small steps stay short
            // either way. References 5, 6, 4 give the steps 5, 0, -3 and are written as 10, 0, 5.
            w.Var(step >= 0 ? static_cast<uint64_t>(step) * 2 : static_cast<uint64_t>(-step) * 2 - 1);
            // Only references move this on: a changed section between two referred ones shows up
            // as a step of 1.
            next = static_cast<int64_t>(item.BaseIndex) + 1;
        } else {
            w.Str(item.Text);
        }
    }
    w.U32(static_cast<uint32_t>(copy.Unicode.size()));
    for (const TRescueUnicode& u : copy.Unicode) {
        w.U32(u.Index);
        w.Str(u.Text);
    }
    // The hash is taken before U64 appends to Out, so it covers the magic and all fields but not
    // itself.
    w.U64(RescueHash(w.Out));
    // Out is a member, so a plain return would copy the whole image.
    return std::move(w.Out);
}

TRescueCopy DecodeRescueCopy(std::string_view file) {
    // The length test comes first because the last 8 bytes are split off below.
    if (file.size() < Magic.size() + 8 || file.substr(0, Magic.size()) != Magic)
        Damaged();
    TRescueCopy copy;
    // The items' texts point into this block, not into the caller's bytes, which may go once this
    // returns. A copied or moved TRescueCopy shares the block, so its views stay valid.
    copy.Store.reset(new char[file.size()]);
    std::memcpy(copy.Store.get(), file.data(), file.size());
    const std::string_view image(copy.Store.get(), file.size());
    const std::string_view body = image.substr(0, image.size() - 8);
    TReader tail(image.substr(image.size() - 8));
    // The checksum is tested before any field is read, so a changed byte is reported here and not
    // taken for a count or a length.
    if (tail.U64() != RescueHash(body))
        Damaged();
    TReader r(body.substr(Magic.size()));
    copy.TimeMs = static_cast<int64_t>(r.U64());
    copy.OriginalPath = r.Str();
    copy.Base.Exists = r.U8() != 0;
    copy.Base.Device = r.U64();
    copy.Base.Inode = r.U64();
    copy.Base.Size = static_cast<int64_t>(r.U64());
    copy.Base.ModifiedNs = static_cast<int64_t>(r.U64());
    copy.BaseChecksum = r.U64();
    copy.Header = r.Str();
    copy.Selected = static_cast<int32_t>(r.U32());
    copy.SelStart = static_cast<int32_t>(r.U32());
    copy.SelEnd = static_cast<int32_t>(r.U32());
    copy.TopLine = static_cast<int32_t>(r.U32());
    const uint32_t count = r.U32();
    // Starting at -1 allows the first item only level 0; after an item at level 2 the next may be
    // at 0 to 3.
    int previous = -1;
    int64_t next = 0;
    for (uint32_t i = 0; i < count; ++i) {
        TRescueItem item;
        const uint64_t kind = r.Var();
        // The same rule as the file's outline: one level deeper at most.
        if (kind / 2 > static_cast<uint64_t>(previous + 1))
            Damaged();
        item.Level = static_cast<int>(kind / 2);
        previous = item.Level;
        item.Referred = kind & 1;
        item.Name = r.Str();
        if (item.Referred) {
            const uint64_t step = r.Var();
            // Undoes the packing of EncodeRescueCopy: 5 is odd and gives -(6 / 2) = -3, 10 is even
            // and gives 5.
            const int64_t index =
                next + ((step & 1) ? -static_cast<int64_t>((step + 1) / 2) : static_cast<int64_t>(step / 2));
            // Only the range of the type is tested here; whether the saved file has such a section
            // is tested in RestoreWhole.
            if (index < 0 || index > UINT32_MAX)
                Damaged();
            item.BaseIndex = static_cast<uint32_t>(index);
            next = index + 1;
        } else {
            item.Text = r.Str();
        }
        // Not stored but derived: a section with a text of its own is one that RestoreChanged must
        // put back.
        item.Changed = !item.Referred;
        copy.Items.push_back(std::move(item));
    }
    const uint32_t unicode = r.U32();
    for (uint32_t i = 0; i < unicode; ++i) {
        TRescueUnicode u;
        u.Index = r.U32();
        u.Text = r.Str();
        if (u.Index >= copy.Items.size())
            Damaged();
        copy.Unicode.push_back(std::move(u));
    }
    // Bytes left over mean that the counts and the content disagree, and a base file without a
    // path could not be looked up.
    if (!r.AtEnd() || (copy.Base.Exists && copy.OriginalPath.empty()))
        Damaged();
    return copy;
}

// A copy without a base keeps the default state Whole and an empty Image. Otherwise the file is
// read and hashed on every call, and an ELumkoError from reading or parsing it counts as Gone.
TBaseCheck CheckRescueBase(const TRescueCopy& copy) {
    TBaseCheck check;
    if (!copy.Base.Exists)
        return check;
    if (!FileExists(copy.OriginalPath)) {
        check.State = TBaseState::Gone;
        return check;
    }
    try {
        check.Image = ReadWholeFile(copy.OriginalPath);
        const TNibData data = ParseNib(check.Image);
        const bool same = ReferredChecksum(SectionHashes(data), copy.Refs()) == copy.BaseChecksum;
        // The identity alone could lie after a copy back from a backup; the checksum decides.
        check.State = same ? TBaseState::Same : TBaseState::Changed;
    } catch (const ELumkoError&) {
        check.State = TBaseState::Gone;
        check.Image.clear();
    }
    return check;
}

// Outline, names and header come from the copy; the base lends only the texts of referred
// sections. With an empty baseImage there are no base items, so any reference ends as damaged.
TNibFile RestoreWhole(const TRescueCopy& copy, std::string_view baseImage) {
    TNibData base;
    if (!baseImage.empty())
        base = ParseNib(baseImage);
    TNibData data;
    data.Header = copy.Header;
    for (const TRescueItem& item : copy.Items) {
        std::string_view text = item.Text;
        if (item.Referred) {
            if (item.BaseIndex >= base.Items.size())
                Damaged();
            text = base.Items[item.BaseIndex].Content;
        }
        data.Items.push_back({item.Level, item.Name, text});
    }
    return NibFileFromData(data);
}

// Works on the file as it is now: its header and its other sections stay, and the copy's header is
// not used. Sections are matched by their path of names joined with backslashes, since indices may
// have shifted.
TNibFile RestoreChanged(const TRescueCopy& copy, std::string_view baseImage,
                        std::vector<std::string>* names) {
    TNibFile file = NibFileFromData(ParseNib(baseImage));
    TSectionTree& tree = *file.Sections;
    std::map<std::string, TTreeNode*> byPath;
    const auto pathOf = [](const TTreeNode* n) {
        std::string path(n->Text());
        for (const TTreeNode* p = n->Parent(); p; p = p->Parent())
            path = std::string(p->Text()) + '\\' + path;
        return path;
    };
    // emplace keeps the first of several sections with the same path, so a restored text goes to
    // the first in tree order.
    for (TTreeNode* n = tree.GetFirstNode(); n; n = n->GetNext())
        byPath.emplace(pathOf(n), n);
    // The copy's paths, built as its outline is walked.
    std::vector<std::string> stack;
    for (const TRescueItem& item : copy.Items) {
        // Cuts the path back to the item's ancestors: after A at level 0 and B at level 1, a C at
        // level 1 leaves only A, giving A\C.
        stack.resize(static_cast<size_t>(item.Level));
        std::string parentPath;
        for (const std::string& s : stack)
            parentPath += (parentPath.empty() ? "" : "\\") + s;
        stack.push_back(item.Name);
        // Skipped only after its name is on the stack, as changed sections below it need that name
        // in their path.
        if (!item.Changed)
            continue;
        const std::string path = parentPath.empty() ? item.Name : parentPath + '\\' + item.Name;
        TTreeNode* node = nullptr;
        if (auto found = byPath.find(path); found != byPath.end()) {
            node = found->second;
        } else {
            // A parent that is gone is not made again: a changed A\B whose A is missing from the
            // file becomes a top-level B.
            const auto parent = byPath.find(parentPath);
            TTreeNode* under = parent != byPath.end() ? parent->second : nullptr;
            node = under ? tree.AddChild(under, item.Name) : tree.AddRoot(item.Name);
            // Entered under the place it really got, so that a later item can find it as its
            // parent, as when both A and A\B are new.
            byPath.emplace(pathOf(node), node);
        }
        node->Data()->Content = item.Text;
        if (names)
            names->push_back(item.Name);
    }
    return file;
}

TRescueLock::~TRescueLock() { Release(); }

// The source is left with -1, so only one object closes the descriptor and with it the lock.
TRescueLock::TRescueLock(TRescueLock&& other) noexcept
    : FFd(std::exchange(other.FFd, -1)), FPath(std::move(other.FPath)) {}

TRescueLock& TRescueLock::operator=(TRescueLock&& other) noexcept {
    if (this != &other) {
        // Without this the lock held so far would stay taken with nobody to close it; the
        // self-assignment test keeps an object from dropping its own lock.
        Release();
        FFd = std::exchange(other.FFd, -1);
        FPath = std::move(other.FPath);
    }
    return *this;
}

// A lock already held is given up first, even if the new one then fails. The lock is the flock on
// the open file, not the file's existence: the kernel drops it when the process ends, so a lock
// file left by a crash does not block.
bool TRescueLock::TryLock(const std::string& copyPath) {
    Release();
    const std::string path = copyPath + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    FPath = path;
    return true;
}

void TRescueLock::Release() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

// The name is removed while the lock is still held; after the release another process could
// already have locked that file. Without a held lock nothing is removed.
void TRescueLock::ReleaseAndRemove() {
    if (FFd >= 0)
        ::unlink(FPath.c_str());
    Release();
}

// The counter separates names made in the same millisecond: 5000 ms, process 77 and the first call
// give rescue-5000-77-0.lrc.
std::string NewRescueName(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return FormatStr("%s/rescue-%lld-%ld-%u%s", folder.c_str(), ms, static_cast<long>(getpid()),
                     counter++, CopyExt);
}

void SetRescueWriteFault(int error) { WriteFault = error; }

// The data is synced before the rename, as otherwise a crash could leave the final name on
// incomplete content. O_TRUNC clears a temporary file left by an interrupted run.
void WriteRescueFile(const std::string& path, std::string_view image) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw ELumkoError(Reason(errno));
    int error = 0;
    size_t done = 0;
    while (!error && done < image.size()) {
        if (const int fault = WriteFault.load()) {
            error = fault;
            break;
        }
        // A write may take only part of the data; the loop goes on from done, and an interrupted
        // call is simply tried again.
        const ssize_t n = ::write(fd, image.data() + done, image.size() - done);
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            done += static_cast<size_t>(n);
    }
    // Also catches a fault set for an empty image, for which the loop never runs.
    if (!error && WriteFault.load())
        error = WriteFault.load();
    if (!error && ::fsync(fd) != 0)
        error = errno;
    // close can report a late write error, but it must not hide an earlier cause.
    if (::close(fd) != 0 && !error)
        error = errno;
    // A copy that replaces an older one needs no sync of the folder: lost, the rename leaves
    // the older copy, which is whole. A new name must reach the disk.
    const bool created = ::access(path.c_str(), F_OK) != 0;
    // Whether the name is new was asked just before, since after the rename it exists in either
    // case.
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temp.c_str());
        // The cause was saved in error because unlink may overwrite errno.
        throw ELumkoError(Reason(error));
    }
    if (created)
        SyncFolder(path);
}

void RemoveRescueCopy(const std::string& path) {
    ::unlink(path.c_str());
    ::unlink((path + ".tmp").c_str());
    ::unlink((path + ".lock").c_str());
}

// Tries .damaged, then .2.damaged, .3.damaged and so on. The new ending takes the file out of
// later scans; if the rename fails, the unchanged path is returned.
std::string KeepRescueAside(const std::string& path) {
    std::string target = path + ".damaged";
    for (int i = 2; FileExists(target) || access(target.c_str(), F_OK) == 0; ++i)
        target = path + FormatStr(".%d.damaged", i);
    if (::rename(path.c_str(), target.c_str()) != 0)
        return path;
    return target;
}

std::vector<TFoundRescue> ScanRescueCopies(const std::string& folder) {
    std::vector<TFoundRescue> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    // The names are gathered before any lock is tried, because TryLock creates files in the very
    // folder being listed.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, CopyExt) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        TFoundRescue f;
        f.Path = folder + "/" + name;
        if (!f.Lock.TryLock(f.Path))
            continue; // its writer runs
        // Taken between the listing and the lock: removed by its owner meanwhile.
        if (!FileExists(f.Path)) {
            // TryLock may just have created this lock file for a copy that no longer exists.
            f.Lock.ReleaseAndRemove();
            continue;
        }
        try {
            f.Copy = DecodeRescueCopy(ReadWholeFile(f.Path));
        } catch (const ELumkoError& e) {
            // The decoder threw before Copy was assigned, so its TimeMs stays 0 and the entry
            // sorts behind copies with a positive time.
            f.Damaged = true;
            f.Error = e.what();
        }
        // The lock moves along with the entry, so the copy stays locked until the receiver
        // releases or destroys it.
        found.push_back(std::move(f));
    }
    std::stable_sort(found.begin(), found.end(), [](const TFoundRescue& a, const TFoundRescue& b) {
        return a.Copy.TimeMs > b.Copy.TimeMs;
    });
    return found;
}
