#include "platform/file_ops.h"
#include "platform/fs_error_text.h"

#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace arvesto;
using platform::DirEntry;
using platform::EntryType;
using platform::FsError;
using platform::NativePath;
using platform::Publish;

// Lets NativePath serve as a column type in addColumn and QFETCH.
Q_DECLARE_METATYPE(NativePath)

namespace {

void write_file(const NativePath& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
    QVERIFY(out.good());
}

std::string read_file(const NativePath& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The i / 251 term shifts the pattern slowly, so neighbouring blocks differ: offset 0 gives 0 and
// offset 256 gives 1. A copy that dropped or repeated a block would not compare equal.
std::string pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
    }
    return data;
}

// Gives the raw bytes of the names, sorted, because the system lists a folder in no fixed order. A
// missing folder throws here.
std::vector<std::string> sorted_names(const NativePath& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().native());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The reference for list_directory: the plain readdir sequence without the . and .. entries, and
// without sorting.
std::vector<std::string> readdir_order(const NativePath& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    return names;
}

// Follows links. When stat fails, the zeroed structure comes back, which matches none of the times
// set by set_times.
struct stat stat_of(const NativePath& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info;
}

// A second apart and with nanoseconds, so that a copy that drops either shows.
void set_times(const NativePath& path) {
    // utimensat takes the access time first, then the modification time. The two differ in seconds
    // and nanoseconds, so a copy that swapped them would show as well.
    const struct timespec times[2] = {{1600000000, 123456789}, {1500000000, 987654321}};
    QCOMPARE(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The folder is removed with its content when the object goes out of scope, so a mount placed
// inside it must be declared after it.
class TempFolder {
public:
    NativePath path() const { return NativePath(dir_.path().toStdString()); }

private:
    QTemporaryDir dir_;
};

// A small tmpfs of its own, so that a write can run out of space; unmounted at the end.
class SmallMount {
public:
    explicit SmallMount(const NativePath& where) : where_(where) {
        std::filesystem::create_directory(where_);
        // A failed mount, for instance without the right to mount, does not fail the test here:
        // mounted() stays false and reason() holds the system's text for a skip.
        if (mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=1m") == 0) {
            mounted_ = true;
        } else {
            reason_ = std::strerror(errno);
        }
    }
    // A copy would unmount the same folder a second time in its destructor.
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;
    ~SmallMount() {
        if (mounted_) {
            // MNT_DETACH takes the mount away at once even if a file in it is still open.
            umount2(where_.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }
    QByteArray reason() const {
        return QByteArray("cannot mount a tmpfs here: ") + reason_.c_str();
    }

private:
    NativePath where_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace

class FileOpsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A writer rewriting the source in place the whole time: a copy either fails in flux and
    // leaves nothing, or holds one whole version. One changed since the run began waits too.
    void copy_of_a_document_being_rewritten() {
        const TempFolder dir;
        const NativePath source = dir.path() / "decont.pdf";
        const NativePath dest = dir.path() / "dest";
        std::filesystem::create_directory(dest);
        const std::string first(4 * 1024 * 1024, 'a');
        const std::string second(first.size(), 'b');
        write_file(source, first);

        // As a run sees it: the writer is at work after the run began. A writer paused in the
        // middle of a rewrite leaves no trace in the file's times, so what the copy may rely on
        // is the change since the run began as well as the change while it reads.
        const auto began = std::chrono::system_clock::now();
        // Past the coarse tick of the file system's clock that `began` fell in.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::atomic<bool> writing{true};
        std::thread writer([&] {
            for (bool flip = false; writing.load(); flip = !flip) {
                const int fd = ::open(source.c_str(), O_WRONLY);
                const std::string& version = flip ? first : second;
                for (std::size_t at = 0; at < version.size(); at += 64 * 1024) {
                    if (pwrite(fd, version.data() + at, 64 * 1024, static_cast<off_t>(at)) < 0) {
                        break;
                    }
                }
                ::close(fd);
            }
        });
        // Until one copy has met the writer at work, which the first few nearly always do.
        int waited = 0;
        for (int attempt = 0; attempt < 1000 && waited == 0; ++attempt) {
            platform::StagedFile staged;
            FsError error;
            if (!platform::stage_copy(source, dest / "decont.pdf", staged, error, began)) {
                QVERIFY(platform::source_in_flux(error));
                QCOMPARE(error.path, source);
                ++waited;
                continue;
            }
            QCOMPARE(staged.publish(nullptr, error), Publish::done);
            const std::string copied = read_file(dest / "decont.pdf");
            QVERIFY(copied == first || copied == second);
            std::filesystem::remove(dest / "decont.pdf");
        }
        writing = false;
        writer.join();
        QVERIFY(waited > 0);
        QVERIFY(std::filesystem::is_empty(dest));

        platform::StagedFile staged;
        FsError error;
        const auto before = std::chrono::system_clock::now() - std::chrono::seconds(5);
        QVERIFY(!platform::stage_copy(source, dest / "decont.pdf", staged, error, before));
        QVERIFY(platform::source_in_flux(error));
        QVERIFY(platform::stage_copy(source, dest / "decont.pdf", staged, error,
                                     std::chrono::system_clock::now() + std::chrono::seconds(5)));
    }

    void copy_keeps_data_and_times_data() {
        QTest::addColumn<NativePath>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("empty file") << NativePath("gol.pdf") << 0;
        QTest::newRow("small file") << NativePath("D112_07.pdf") << 4096;
        // The 17 extra bytes keep the size from being a multiple of a power-of-two buffer, so the
        // copy has to handle a short last piece.
        QTest::newRow("larger than one buffer")
            << NativePath("arhiva mare.xml") << 3 * 1024 * 1024 + 17;
        QTest::newRow("name with diacritics") << NativePath("Declarație ăîșț.pdf") << 100;
        // Five characters is the length of the marker itself, so the temporary name is the bare
        // .~arv.
        QTest::newRow("name of five characters") << NativePath("a.pdf") << 10;
    }
    void copy_keeps_data_and_times() {
        QFETCH(NativePath, name);
        QFETCH(int, size);
        const TempFolder dir;
        const NativePath source = dir.path() / "sursa";
        const NativePath dest = dir.path() / "dest";
        std::filesystem::create_directory(source);
        std::filesystem::create_directory(dest);
        const std::string data = pattern(static_cast<std::size_t>(size));
        write_file(source / name, data);
        set_times(source / name);

        FsError error;
        QCOMPARE(platform::copy_file_staged(source / name, dest / name, error), Publish::done);

        const struct stat copied = stat_of(dest / name);  // before reading moves the access time
        QCOMPARE(read_file(dest / name), data);
        QCOMPARE(copied.st_atim.tv_sec, time_t{1600000000});
        QCOMPARE(copied.st_atim.tv_nsec, 123456789L);
        QCOMPARE(copied.st_mtim.tv_sec, time_t{1500000000});
        QCOMPARE(copied.st_mtim.tv_nsec, 987654321L);
        // The single name shows that the temporary is gone as well.
        QCOMPARE(sorted_names(dest), std::vector<std::string>{name.native()});
    }

    void staged_file_never_replaces() {
        const TempFolder dir;
        const NativePath final_path = dir.path() / "factura.pdf";
        platform::StagedFile staged;
        FsError error;
        QVERIFY(staged.open(final_path, error));
        QVERIFY(staged.write("new", 3, error));
        // The final name appears between open and publish, which a check at open time could not
        // catch. Publishing has to refuse at the last step without overwriting.
        write_file(final_path, "already here");

        QCOMPARE(staged.publish(nullptr, error), Publish::name_taken);

        QCOMPARE(read_file(final_path), std::string("already here"));
        QCOMPARE(sorted_names(dir.path()), std::vector<std::string>{"factura.pdf"});
    }

    // Here the name exists from the start; the content and the modification time both have to stay
    // as they were.
    void copy_onto_present_name_keeps_it() {
        const TempFolder dir;
        write_file(dir.path() / "src.pdf", "source");
        write_file(dir.path() / "dst.pdf", "present");
        const struct stat before = stat_of(dir.path() / "dst.pdf");

        FsError error;
        QCOMPARE(platform::copy_file_staged(dir.path() / "src.pdf", dir.path() / "dst.pdf", error),
                 Publish::name_taken);

        QCOMPARE(read_file(dir.path() / "dst.pdf"), std::string("present"));
        QCOMPARE(stat_of(dir.path() / "dst.pdf").st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        QCOMPARE(sorted_names(dir.path()), (std::vector<std::string>{"dst.pdf", "src.pdf"}));
    }

    void failed_copy_leaves_nothing_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("final");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error_path");
        QTest::newRow("source missing") << "lipsa.pdf"
                                        << "dest/lipsa.pdf" << ENOENT << "lipsa.pdf";
        QTest::newRow("source is a folder") << "folder"
                                            << "dest/folder" << EISDIR << "folder";
        QTest::newRow("destination folder missing")
            << "doc.pdf"
            << "nicaieri/doc.pdf" << ENOENT << "nicaieri/doc.pdf";
        const QString temporary =
            "dest/" + QString::fromStdString(platform::temporary_name_for("x.pdf").native());
        QTest::newRow("final name that is a temporary name")
            << "doc.pdf" << temporary << EINVAL << temporary;
    }
    void failed_copy_leaves_nothing() {
        QFETCH(QString, source);
        QFETCH(QString, final);
        QFETCH(int, code);
        QFETCH(QString, error_path);
        const TempFolder dir;
        std::filesystem::create_directory(dir.path() / "dest");
        std::filesystem::create_directory(dir.path() / "folder");
        write_file(dir.path() / "doc.pdf", "data");

        FsError error;
        QCOMPARE(platform::copy_file_staged(dir.path() / source.toStdString(),
                                            dir.path() / final.toStdString(), error),
                 Publish::failed);

        QCOMPARE(error.code, code);
        QCOMPARE(error.path, dir.path() / error_path.toStdString());
        QVERIFY(sorted_names(dir.path() / "dest").empty());
    }

    void full_disk_leaves_nothing_and_retry_completes() {
        if (geteuid() != 0) {
            QSKIP("mounting a small tmpfs needs root");
        }
        const TempFolder dir;
        const SmallMount small(dir.path() / "mic");
        if (!small.mounted()) {
            QSKIP(small.reason().constData());
        }
        const NativePath dest = dir.path() / "mic";
        const std::string data = pattern(600 * 1024);
        write_file(dir.path() / "doc.pdf", data);
        // 700 KiB of filler in a 1 MiB mount leaves at most 324 KiB for a document of 600 KiB, so
        // the copy runs out of space part way. With the filler gone, the 600 KiB fit.
        write_file(dest / "umplutura", pattern(700 * 1024));

        FsError error;
        QCOMPARE(platform::copy_file_staged(dir.path() / "doc.pdf", dest / "doc.pdf", error),
                 Publish::failed);
        QCOMPARE(error.code, ENOSPC);
        // The error names the document that was wanted, although the write that failed went to the
        // temporary.
        QCOMPARE(error.path, dest / "doc.pdf");
        QCOMPARE(sorted_names(dest), std::vector<std::string>{"umplutura"});

        std::filesystem::remove(dest / "umplutura");
        QCOMPARE(platform::copy_file_staged(dir.path() / "doc.pdf", dest / "doc.pdf", error),
                 Publish::done);
        QCOMPARE(read_file(dest / "doc.pdf"), data);
        QCOMPARE(sorted_names(dest), std::vector<std::string>{"doc.pdf"});
    }

    void unpublished_file_is_removed() {
        const TempFolder dir;
        const NativePath final_path = dir.path() / "extras.xml";
        FsError error;
        {
            platform::StagedFile staged;
            QVERIFY(staged.open(final_path, error));
            QVERIFY(staged.write("part", 4, error));
            // The one file is the temporary; leaving the scope then runs the destructor without a
            // publish.
            QCOMPARE(sorted_names(dir.path()).size(), std::size_t{1});
        }
        QVERIFY(sorted_names(dir.path()).empty());

        platform::StagedFile first;
        QVERIFY(first.open(final_path, error));
        // The move hands over the open temporary. discard() on the emptied object must leave it
        // alone, or the publish that follows would find nothing to publish.
        platform::StagedFile second(std::move(first));
        QVERIFY(second.write("whole", 5, error));
        first.discard();
        QCOMPARE(second.publish(nullptr, error), Publish::done);
        QCOMPARE(read_file(final_path), std::string("whole"));
        // A StagedFile publishes once; after that it holds nothing open, hence EBADF.
        QCOMPARE(second.publish(nullptr, error), Publish::failed);
        QCOMPARE(error.code, EBADF);
    }

    void stale_temporary_is_replaced_on_open() {
        const TempFolder dir;
        const NativePath final_path = dir.path() / "D300_07.pdf";
        // This is the name a crashed copy of the same document would have left, here .~arv07.pdf.
        // Opening has to get past it, or a crash would keep the document from being copied again.
        write_file(dir.path() / platform::temporary_name_for(final_path.filename()),
                   "left by a crash");
        write_file(dir.path() / "src.pdf", "document");

        FsError error;
        QCOMPARE(platform::copy_file_staged(dir.path() / "src.pdf", final_path, error),
                 Publish::done);

        QCOMPARE(read_file(final_path), std::string("document"));
        QCOMPARE(sorted_names(dir.path()), (std::vector<std::string>{"D300_07.pdf", "src.pdf"}));
    }

    // Two writers of the same name (say two processes over one destination): the second takes
    // the first one's temporary for a stale one. The first must not publish the second's
    // unfinished file.
    void temporary_taken_over_is_not_published() {
        const TempFolder dir;
        const NativePath final_path = dir.path() / "notificare.pdf";
        platform::StagedFile first;
        platform::StagedFile second;
        FsError error;
        QVERIFY(first.open(final_path, error));
        QVERIFY(first.write("first", 5, error));
        QVERIFY(second.open(final_path, error));
        QVERIFY(second.write("sec", 3, error));

        // The temporary has the same name for both writers, so first has to notice that the file
        // there is no longer the one it wrote. EBUSY reports that, and nothing reaches the final
        // name.
        QCOMPARE(first.publish(nullptr, error), Publish::failed);
        QCOMPARE(error.code, EBUSY);
        QVERIFY(!platform::path_exists(final_path));

        // The failed publish must not have removed the temporary that second is still writing: sec
        // and ond end up in one file.
        QVERIFY(second.write("ond", 3, error));
        QCOMPARE(second.publish(nullptr, error), Publish::done);
        QCOMPARE(read_file(final_path), std::string("second"));
        QCOMPARE(sorted_names(dir.path()), std::vector<std::string>{"notificare.pdf"});
    }

    // A group's files exist only under temporary names until it is published; then each has
    // its final name, content and times, in the order added, and a name that appeared
    // meanwhile is kept.
    void group_publishes_only_after_its_flush() {
        const TempFolder dir;
        const NativePath dest = dir.path() / "dest";
        std::filesystem::create_directory(dest);
        const std::vector<std::string> names = {"D112_07.pdf", "D300_07.xml", "R_D112.pdf"};
        FsError error;
        platform::StagedGroup group;
        std::vector<std::optional<platform::FileIdentity>> identities(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            write_file(dir.path() / names[i], "data of " + names[i]);
            set_times(dir.path() / names[i]);
            platform::StagedFile staged;
            QVERIFY(platform::stage_copy(dir.path() / names[i], dest / names[i], staged, error));
            QVERIFY(group.add(std::move(staged), error, &identities[i]));
        }
        QCOMPARE(group.size(), names.size());
        QVERIFY(!group.full());
        for (const std::string& name : sorted_names(dest)) {
            QVERIFY(platform::is_temporary_name(name));
        }
        write_file(dest / "R_D112.pdf", "there first");

        const std::vector<platform::GroupPublish> outcomes = group.publish();
        QCOMPARE(outcomes.size(), names.size());
        QCOMPARE(outcomes[0].outcome, Publish::done);
        QCOMPARE(outcomes[1].outcome, Publish::done);
        QCOMPARE(outcomes[2].outcome, Publish::name_taken);
        QCOMPARE(group.size(), std::size_t{0});
        QCOMPARE(sorted_names(dest),
                 (std::vector<std::string>{"D112_07.pdf", "D300_07.xml", "R_D112.pdf"}));
        QCOMPARE(read_file(dest / "D300_07.xml"), std::string("data of D300_07.xml"));
        QCOMPARE(read_file(dest / "R_D112.pdf"), std::string("there first"));
        // A published file keeps its temporary's identity; the one there first is another.
        QVERIFY(platform::identity_at(dest / "D112_07.pdf") == identities[0]);
        QVERIFY(platform::identity_at(dest / "R_D112.pdf").has_value());
        QVERIFY(platform::identity_at(dest / "R_D112.pdf") != identities[2]);
        QVERIFY(!platform::identity_at(dest / "lipsa.pdf"));
        const struct stat copied = stat_of(dest / "D112_07.pdf");
        QCOMPARE(copied.st_mtim.tv_sec, 1500000000L);
        QCOMPARE(copied.st_mtim.tv_nsec, 987654321L);
        QCOMPARE(copied.st_atim.tv_sec, 1600000000L);

        // A file made where one was removed is another, also when it gets the removed one's
        // inode number, as ext4 gives it.
        std::filesystem::remove(dest / "D112_07.pdf");
        write_file(dest / "D112_07.pdf", "data of another run");
        QVERIFY(platform::identity_at(dest / "D112_07.pdf") != identities[0]);
    }

    // A process that dies with a group written but not published (no destructor runs) leaves
    // only temporaries, which the next listing removes.
    void crash_before_publishing_leaves_only_temporaries() {
        const TempFolder dir;
        const NativePath dest = dir.path() / "dest";
        std::filesystem::create_directory(dest);
        write_file(dir.path() / "src.pdf", pattern(100000));
        const pid_t child = fork();
        QVERIFY(child >= 0);
        // The child must not use QVERIFY, which would return into the test runner and let the
        // child run the remaining tests too. It tells its result by exit code.
        if (child == 0) {
            platform::StagedGroup group;
            FsError error;
            for (const char* name : {"D112_07.pdf", "D300_07.pdf.xml", "R_D112_07.pdf"}) {
                platform::StagedFile staged;
                if (!platform::stage_copy(dir.path() / "src.pdf", dest / name, staged, error) ||
                    !group.add(std::move(staged), error)) {
                    _exit(1);
                }
            }
            // A plain return would destroy the group and with it the files this test wants left
            // behind.
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::vector<std::string> left = sorted_names(dest);
        QCOMPARE(left.size(), std::size_t{3});
        for (const std::string& name : left) {
            QVERIFY2(platform::is_temporary_name(name), name.c_str());
        }

        std::vector<DirEntry> listing;
        FsError error;
        // remove_stale_temporaries works from a listing, so the folder has to be listed first.
        QVERIFY(platform::list_directory(dest, listing, error));
        platform::remove_stale_temporaries(dest, listing);
        QVERIFY(sorted_names(dest).empty());
    }

    // A group given up removes its temporaries, and one whose temporary another writer took
    // over leaves that writer's file alone.
    void group_never_publishes_what_is_not_its_own() {
        const TempFolder dir;
        FsError error;
        {
            platform::StagedGroup group;
            platform::StagedFile staged;
            QVERIFY(staged.open(dir.path() / "abandonat.pdf", error));
            QVERIFY(staged.write("part", 4, error));
            QVERIFY(group.add(std::move(staged), error));
            QCOMPARE(staged.publish(nullptr, error), Publish::failed);  // the group has it now
            QCOMPARE(error.code, EBADF);
        }
        QVERIFY(sorted_names(dir.path()).empty());

        const NativePath final_path = dir.path() / "notificare.pdf";
        platform::StagedGroup group;
        platform::StagedFile first;
        QVERIFY(first.open(final_path, error));
        QVERIFY(first.write("first", 5, error));
        QVERIFY(group.add(std::move(first), error));
        // The group's file is already finished when second opens the same final name, so the
        // takeover has to be found at publishing time.
        platform::StagedFile second;
        QVERIFY(second.open(final_path, error));
        QVERIFY(second.write("second", 6, error));

        const std::vector<platform::GroupPublish> outcomes = group.publish();
        QCOMPARE(outcomes.size(), std::size_t{1});
        QCOMPARE(outcomes[0].outcome, Publish::failed);
        QCOMPARE(outcomes[0].error.code, EBUSY);
        QCOMPARE(outcomes[0].error.path, final_path);
        QVERIFY(!platform::path_exists(final_path));
        QCOMPARE(second.publish(nullptr, error), Publish::done);
        QCOMPARE(read_file(final_path), std::string("second"));
    }

    // The temporary keeps the final name's characters from the fourteenth on, never longer
    // than a final name of thirteen characters or more.
    void temporary_names_data() {
        QTest::addColumn<std::string>("final_name");
        QTest::addColumn<std::string>("kept");
        QTest::newRow("long name")
            << std::string("Declaratie_D112_07.pdf") << std::string("12_07.pdf");
        QTest::newRow("thirteen characters") << std::string("D112_07_x.pdf") << std::string();
        QTest::newRow("one character") << std::string("x") << std::string();
        QTest::newRow("diacritics at the start")
            << std::string("ăâîșțăâîșțăâîabc.pdf") << std::string("abc.pdf");
        QTest::newRow("four-byte characters")
            << std::string("😀😀😀😀😀😀😀😀😀😀😀😀😀x.pdf") << std::string("x.pdf");
        QTest::newRow("bytes that are no UTF-8") << std::string(
                                                        "\xff\xfe\x80\xfc\xfb"
                                                        "12345678abc")
                                                 << std::string("abc");
        QTest::newRow("a document named like a temporary")
            << std::string(".~arv~mixed_anexa.pdf") << std::string("nexa.pdf");
    }
    void temporary_names() {
        QFETCH(std::string, final_name);
        QFETCH(std::string, kept);
        const NativePath made = platform::temporary_name_for(final_name);
        QVERIFY(made.native().starts_with(".~arv"));
        QVERIFY(made.native().ends_with(kept));
        QCOMPARE(made.native().size(), 13 + kept.size());
        QVERIFY(platform::is_temporary_name(made));
        QVERIFY(!platform::is_temporary_name(final_name));
        QVERIFY(made != platform::temporary_folder_for(final_name));
    }

    // Only the names the program makes are its own; a name that merely begins with the marker
    // is a document.
    void temporary_name_recognised_data() {
        QTest::addColumn<std::string>("name");
        QTest::addColumn<bool>("temporary");
        const std::string made = platform::temporary_name_for("Declaratie_D112_07.pdf").native();
        QTest::newRow("made by the program") << made << true;
        std::string upper = made;
        upper.replace(0, 5, ".~ARV");
        QTest::newRow("marker in other letter case") << upper << true;
        std::string wrong_check = made;
        wrong_check[5] = wrong_check[5] == 'a' ? 'b' : 'a';
        QTest::newRow("a check that does not fit") << wrong_check << false;
        QTest::newRow("marker alone") << std::string(".~arv") << false;
        QTest::newRow("document beginning with the marker") << std::string(".~arv~mixed") << false;
        QTest::newRow("ordinary document") << std::string("factura.pdf") << false;
        QTest::newRow("office lock file") << std::string(".~lock.doc#") << false;
        QTest::newRow("empty") << std::string() << false;
    }
    void temporary_name_recognised() {
        QFETCH(std::string, name);
        QFETCH(bool, temporary);
        QCOMPARE(platform::is_temporary_name(name), temporary);
    }

    // The program's own file temporaries and staging folders go, a staging folder with its
    // content; documents named like them, links and names of the other kind stay.
    void stale_temporaries_removed() {
        const TempFolder dir;
        const NativePath file_temp = platform::temporary_name_for("D112_07_2024.pdf");
        const NativePath staging = platform::temporary_folder_for("D300_anexe_2024");
        write_file(dir.path() / file_temp, "stale");
        write_file(dir.path() / ".~arv07.pdf", "a document");
        write_file(dir.path() / "D112_07.pdf", "keep");
        std::filesystem::create_directories(dir.path() / staging / "anexe");
        write_file(dir.path() / staging / "anexe" / "a.pdf", "unpacked");
        std::filesystem::create_directory(dir.path() / ".~arv~D300");
        std::string wrong_check = file_temp.native();
        wrong_check[5] = wrong_check[5] == 'a' ? 'b' : 'a';
        std::filesystem::create_directory(dir.path() / wrong_check);
        write_file(dir.path() / platform::temporary_folder_for("not_a_folder_2024"), "a file");
        std::filesystem::create_directory(dir.path() / "D300");
        write_file(dir.path() / "D300" / "kept.pdf", "keep");
        const NativePath link = platform::temporary_folder_for("legatura_la_D300");
        std::filesystem::create_directory_symlink(dir.path() / "D300", dir.path() / link);
        std::vector<DirEntry> listing;
        FsError error;
        QVERIFY(platform::list_directory(dir.path(), listing, error));
        const std::vector<std::string> before = sorted_names(dir.path());

        platform::remove_stale_temporaries(dir.path(), listing);

        std::vector<std::string> expected;
        std::copy_if(before.begin(), before.end(), std::back_inserter(expected),
                     [&](const std::string& name) {
                         return name != file_temp.native() && name != staging.native();
                     });
        QCOMPARE(sorted_names(dir.path()), expected);
        QCOMPARE(expected.size(), std::size_t{7});
        QCOMPARE(sorted_names(dir.path() / "D300"), std::vector<std::string>{"kept.pdf"});
    }

    // A tree whose entries vanish while it is removed (another process removing them too)
    // still ends, and nothing of it is left.
    void tree_removed_while_it_vanishes() {
        const TempFolder dir;
        const NativePath root = dir.path() / "staging";
        for (int i = 0; i < 200; ++i) {
            const NativePath folder =
                root / QStringLiteral("f%1").arg(i % 20).toStdString() / "sub";
            std::filesystem::create_directories(folder);
            write_file(folder / QStringLiteral("doc%1.pdf").arg(i).toStdString(), "x");
        }
        const pid_t other = fork();
        if (other == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
            _exit(0);
        }
        platform::remove_tree(root);
        int status = 0;
        waitpid(other, &status, 0);
        platform::remove_tree(root);
        QVERIFY(!platform::path_exists(root));
    }

    // Many long names take several reads of the folder; every entry comes once, in order.
    void listing_keeps_system_order_and_types_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("padding");
        QTest::newRow("a few names") << 40 << 0;
        QTest::newRow("several reads of long names") << 1500 << 200;
    }
    void listing_keeps_system_order_and_types() {
        QFETCH(int, files);
        QFETCH(int, padding);
        const TempFolder dir;
        const NativePath folder = dir.path();
        for (int i = 0; i < files; ++i) {
            std::string name = "f";
            // 37 and 101 have no common factor, so within a block of 101 the numbers are a shuffle
            // without repeats: i = 0, 1, 2, 3 gives 0, 37, 74, 10. The second term moves the next
            // block to 101 and up.
            name.append(std::to_string(i * 37 % 101 + i / 101 * 101))
                .append(static_cast<std::size_t>(padding), 'x')
                .append(".pdf");
            write_file(folder / name, "x");
        }
        std::filesystem::create_directory(folder / "D300");
        std::filesystem::create_directory_symlink(folder / "D300", folder / "link_folder");
        // Points at the file made for i = 0, so this link has to be listed as a file.
        std::filesystem::create_symlink(folder / ("f0" + std::string(padding, 'x') + ".pdf"),
                                        folder / "link_file");
        std::filesystem::create_symlink(folder / "nowhere", folder / "link_dangling");
        QCOMPARE(mkfifo((folder / "pipe").c_str(), 0600), 0);

        std::vector<DirEntry> entries;
        FsError error;
        QVERIFY(platform::list_directory(folder, entries, error));

        std::vector<std::string> names;
        for (const DirEntry& entry : entries) {
            names.push_back(entry.name.native());
            const std::string& name = names.back();
            // Links are typed by what they lead to, but a link to a folder has a type of its own,
            // so a caller can tell it from a real folder. A link to nothing and a pipe are other.
            const EntryType expected = name == "D300"            ? EntryType::directory
                                       : name == "link_folder"   ? EntryType::symlink_to_directory
                                       : name == "link_dangling" ? EntryType::other
                                       : name == "pipe"          ? EntryType::other
                                                                 : EntryType::file;
            QVERIFY2(entry.type == expected, name.c_str());
        }
        QCOMPARE(names, readdir_order(folder));
        // The five extra entries are the folder, the three links and the pipe.
        QCOMPARE(names.size(), static_cast<std::size_t>(files) + 5);
    }

    void listing_failures_name_the_folder() {
        const TempFolder dir;
        write_file(dir.path() / "fisier", "x");
        // Filled beforehand to show that a failed listing clears the vector instead of leaving old
        // entries.
        std::vector<DirEntry> entries{DirEntry{"old", EntryType::file}};
        FsError error;

        QVERIFY(!platform::list_directory(dir.path() / "lipsa", entries, error));
        QCOMPARE(error.code, ENOENT);
        QCOMPARE(error.path, dir.path() / "lipsa");
        QVERIFY(entries.empty());
        QVERIFY(platform::no_folder_there(error));

        QVERIFY(!platform::list_directory(dir.path() / "fisier", entries, error));
        QCOMPARE(error.code, ENOTDIR);
        QVERIFY(platform::no_folder_there(error));
        // Denied access does not prove that there is no folder, so it is not counted with ENOENT
        // and ENOTDIR.
        QVERIFY(!platform::no_folder_there(FsError{EACCES, "Permission denied", dir.path()}));
    }

    void presence_tests() {
        const TempFolder dir;
        std::filesystem::create_directory(dir.path() / "folder");
        write_file(dir.path() / "fisier", "x");
        std::filesystem::create_directory_symlink(dir.path() / "folder",
                                                  dir.path() / "link_folder");
        std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "link_dangling");

        QVERIFY(platform::path_exists(dir.path() / "fisier"));
        // path_exists asks about the name itself, so a dangling link counts as present;
        // is_directory follows links, so the same link is no folder.
        QVERIFY(platform::path_exists(dir.path() / "link_dangling"));
        QVERIFY(!platform::path_exists(dir.path() / "nowhere"));
        QVERIFY(platform::is_directory(dir.path() / "folder"));
        QVERIFY(platform::is_directory(dir.path() / "link_folder"));
        QVERIFY(!platform::is_directory(dir.path() / "fisier"));
        QVERIFY(!platform::is_directory(dir.path() / "link_dangling"));
    }

    void folders_created_like_mkdir_p() {
        const TempFolder dir;
        const NativePath deep = dir.path() / "03. Contabilitate" / "2024" / "7 - IULIE" / "D300";
        FsError error;
        QVERIFY(platform::create_directories(deep, error));
        QVERIFY(platform::is_directory(deep));
        // A folder that is already there is a success, so the call can be repeated.
        QVERIFY(platform::create_directories(deep, error));
        // Appending an empty component leaves a trailing slash, which must not be taken for a
        // folder with no name.
        QVERIFY(
            platform::create_directories(dir.path() / "03. Contabilitate" / "2024" / "", error));

        // A link to a folder serves as a parent; nou ends up in the folder it leads to.
        std::filesystem::create_directory_symlink(deep, dir.path() / "link");
        QVERIFY(platform::create_directories(dir.path() / "link" / "nou", error));
        QVERIFY(platform::is_directory(deep / "nou"));
    }

    void file_in_the_way_of_folders_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("the folder itself") << "fisier";
        QTest::newRow("a parent") << "fisier/2024/7 - IULIE";
    }
    void file_in_the_way_of_folders() {
        QFETCH(QString, folder);
        const TempFolder dir;
        write_file(dir.path() / "fisier", "x");
        FsError error;
        QVERIFY(!platform::create_directories(dir.path() / folder.toStdString(), error));
        QCOMPARE(error.code, ENOTDIR);
        // The error names the file that blocks the way; in the second row that is the parent, not
        // the deeper folder asked for.
        QCOMPARE(error.path, dir.path() / "fisier");
        QCOMPARE(read_file(dir.path() / "fisier"), std::string("x"));
    }

    void descriptions_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing file") << 2 << "No such file or directory"
                                      << "/x/y"
                                      << "[Errno 2] No such file or directory: '/x/y'";
        // Without a path, the colon and the quotes go as well.
        QTest::newRow("no path") << 5 << "Input/output error"
                                 << ""
                                 << "[Errno 5] Input/output error";
        QTest::newRow("diacritics in the path")
            << 13 << "Permission denied"
            << "/z/Firmă SRL/a.pdf"
            << "[Errno 13] Permission denied: '/z/Firmă SRL/a.pdf'";
        // A break inside the message becomes one space and a trailing one is dropped; in the path
        // it is written as a backslash and n. The text stays on one line, and the path still shows
        // where the break was.
        QTest::newRow("line breaks kept out") << 28 << "No space\r\nleft on device\r\n"
                                              << "/a\nb"
                                              << "[Errno 28] No space left on device: '/a\\nb'";
    }
    void descriptions() {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, path);
        QFETCH(QString, text);
        const FsError error{code, message.toStdString(), NativePath(path.toStdString())};
        QCOMPARE(describe(error), text);
    }

    void description_of_a_real_failure() {
        std::vector<DirEntry> entries;
        FsError error;
        // Code and message come from the system here, unlike in the rows above, and must fit the
        // same format.
        QVERIFY(!platform::list_directory("/nu/exista/Z", entries, error));
        QCOMPARE(describe(error),
                 QStringLiteral("[Errno 2] No such file or directory: '/nu/exista/Z'"));
    }
};

QTEST_GUILESS_MAIN(FileOpsTest)
#include "test_file_ops.moc"
