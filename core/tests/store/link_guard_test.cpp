#include "store/disk_store.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

using tarnwick::testing::TempFolder;

// A project holding every kind of link the guard must judge, next to
// folders outside it.
struct LinkedProject {
    LinkedProject()
    {
        temp.make_file("project/real/f.txt", "inner");
        temp.make_file("project/plain.txt", "plain");
        temp.make_file("outside/secret.txt", "secret");
        temp.make_file("project-sibling/x.txt", "sibling");
        temp.make_link("project/linkdir", "real");
        temp.make_link("project/lnk.txt", temp / "project/real/f.txt");
        temp.make_link("project/out.txt", "../outside/secret.txt");
        temp.make_link("project/lnkfolder", "real");
        temp.make_link("project/broken", "nowhere");
        temp.make_link("project/sib.txt", "../project-sibling/x.txt");
        temp.make_link("project/real/up.txt", "../plain.txt");
        auto opened = open_folder_store(temp / "project");
        EXPECT_TRUE(opened.ok());
        if (opened.ok())
            store = opened.value();
    }

    std::string root() const { return store->root(); }

    TempFolder temp;
    std::shared_ptr<DiskStore> store;
};

class LinkGuard : public ::testing::Test {
protected:
    LinkedProject m_project;
    TempFolder& m_temp { m_project.temp };
    std::shared_ptr<DiskStore>& m_store { m_project.store };
    std::string root() const { return m_project.root(); }
};

std::string outcome(IoResult<void> const& result)
{
    return result.ok() ? "ok" : result.error().text;
}

std::string kind_text(PathKind kind)
{
    switch (kind) {
    case PathKind::Folder:
        return "Folder";
    case PathKind::File:
        return "File";
    case PathKind::Missing:
        return "Missing";
    }
    return "?";
}

using Operation = std::function<std::string(DiskStore const&, std::string const&)>;

std::map<std::string, Operation> const& operations()
{
    static std::map<std::string, Operation> const table {
        { "kind", [](auto& s, auto& p) { return kind_text(s.kind(p)); } },
        { "read",
            [](auto& s, auto& p) {
                auto r = s.read(p);
                return r.ok() ? "ok:" + r.value() : r.error().text;
            } },
        { "write", [](auto& s, auto& p) { return outcome(s.write(p, "new")); } },
        { "create_dir_all", [](auto& s, auto& p) { return outcome(s.create_dir_all(p)); } },
        { "rename_from", [](auto& s, auto& p) { return outcome(s.rename(p, "dest")); } },
        { "rename_to", [](auto& s, auto& p) { return outcome(s.rename("plain.txt", p)); } },
        { "copy_from", [](auto& s, auto& p) { return outcome(s.copy(p, "dest")); } },
        { "copy_to", [](auto& s, auto& p) { return outcome(s.copy("plain.txt", p)); } },
        { "remove", [](auto& s, auto& p) { return outcome(s.remove(p)); } },
        { "modified", [](auto& s, auto& p) { return s.modified(p) ? std::string("time") : std::string("none"); } },
        { "list",
            [](auto& s, auto& p) {
                auto r = s.list(p);
                return r.ok() ? "ok:" + std::to_string(r.value().size()) : r.error().text;
            } },
    };
    return table;
}

std::string through(std::string const& path)
{
    return "\"" + path + "\" goes through a link; links into folders are not followed";
}

std::string final_link(std::string const& path)
{
    return "\"" + path + "\" is a link to a folder or to something outside the project folder";
}

TEST(LinkGuardMatrix, EveryOperationOnEveryKindOfLink)
{
    struct Case {
        std::string path;
        std::string operation;
        std::string expected; // "{root}" stands for the store's root
    };
    std::string const mid = "linkdir/f.txt";
    std::vector<Case> const cases {
        // A link in the middle of a path is never a way in.
        { mid, "kind", "Missing" },
        { mid, "read", through(mid) },
        { mid, "write", through(mid) },
        { "linkdir/sub", "create_dir_all", through("linkdir/sub") },
        { mid, "rename_from", through(mid) },
        { mid, "rename_to", through(mid) },
        { mid, "copy_from", through(mid) },
        { mid, "copy_to", through(mid) },
        { mid, "remove", through(mid) },
        { mid, "modified", "none" },
        { "linkdir/", "list", final_link("linkdir/") },
        // A final link to a file of the project is that file for reading.
        { "lnk.txt", "kind", "File" },
        { "lnk.txt", "read", "ok:inner" },
        { "lnk.txt", "write", "ok" },
        { "lnk.txt", "create_dir_all", "lnk.txt is a file" },
        { "lnk.txt", "rename_from", "ok" },
        { "lnk.txt", "rename_to", "{root}/lnk.txt already exists" },
        { "lnk.txt", "copy_from", "ok" },
        { "lnk.txt", "copy_to", "{root}/lnk.txt already exists" },
        { "lnk.txt", "remove", "ok" },
        { "lnk.txt", "modified", "time" },
        { "real/up.txt", "read", "ok:plain" },
        // A final link out of the project.
        { "out.txt", "kind", "File" },
        { "out.txt", "read", final_link("out.txt") },
        { "out.txt", "write", final_link("out.txt") },
        { "out.txt", "create_dir_all", final_link("out.txt") },
        { "out.txt", "rename_from", "ok" },
        { "out.txt", "rename_to", final_link("out.txt") },
        { "out.txt", "copy_from", final_link("out.txt") },
        { "out.txt", "copy_to", final_link("out.txt") },
        { "out.txt", "remove", "ok" },
        { "out.txt", "modified", "none" },
        // A sibling folder whose name begins with the project's is outside.
        { "sib.txt", "read", final_link("sib.txt") },
        // A final link to a folder, even one of the project.
        { "lnkfolder", "kind", "File" },
        { "lnkfolder", "read", final_link("lnkfolder") },
        { "lnkfolder", "write", final_link("lnkfolder") },
        { "lnkfolder", "list", final_link("lnkfolder") },
        { "lnkfolder", "create_dir_all", final_link("lnkfolder") },
        { "lnkfolder", "rename_from", "ok" },
        { "lnkfolder", "copy_from", final_link("lnkfolder") },
        { "lnkfolder", "remove", "ok" },
        { "lnkfolder", "modified", "none" },
        // A broken final link.
        { "broken", "kind", "File" },
        { "broken", "read", final_link("broken") },
        { "broken", "write", final_link("broken") },
        { "broken", "rename_from", "ok" },
        { "broken", "rename_to", final_link("broken") },
        { "broken", "copy_to", final_link("broken") },
        { "broken", "remove", "ok" },
        { "broken", "modified", "none" },
    };
    for (auto const& c : cases) {
        LinkedProject project;
        ASSERT_TRUE(project.store);
        auto expected = c.expected;
        if (auto at = expected.find("{root}"); at != std::string::npos)
            expected.replace(at, 6, project.root());
        EXPECT_EQ(operations().at(c.operation)(*project.store, c.path), expected) << c.path << " " << c.operation;
    }
}

TEST_F(LinkGuard, ListingShowsOnlyLinksToInnerFilesAndBrokenLinks)
{
    auto listed = m_store->list("");
    ASSERT_TRUE(listed.ok());
    std::map<std::string, StoreEntry> by_name;
    for (auto const& entry : listed.value())
        by_name[entry.name] = entry;
    std::map<std::string, StoreEntry> const expected {
        { "real", { std::nullopt, "real", false } },
        { "plain.txt", { 5, "plain.txt", true } },
        { "lnk.txt", { 5, "lnk.txt", true } },
        { "broken", { std::nullopt, "broken", true } },
    };
    EXPECT_EQ(by_name, expected);
}

TEST_F(LinkGuard, WritingThroughAFinalInnerLinkWritesTheFileItLeadsTo)
{
    m_temp.make_link("project/chain.txt", "lnk.txt");
    struct Case {
        std::string_view name;
        std::string link;
        std::string target;
    };
    Case const cases[] = {
        { "a link by absolute path", "lnk.txt", "real/f.txt" },
        { "a link relative to its folder", "real/up.txt", "plain.txt" },
        { "a link to a link", "chain.txt", "real/f.txt" },
    };
    for (auto const& c : cases) {
        std::string const text = "written through " + c.link;
        ASSERT_EQ(outcome(m_store->write(c.link, text)), "ok") << c.name;
        EXPECT_TRUE(m_temp.is_link("project/" + c.link)) << c.name;
        EXPECT_EQ(m_temp.content("project/" + c.target), text) << c.name;
        auto read = m_store->read(c.link);
        ASSERT_TRUE(read.ok()) << c.name;
        EXPECT_EQ(read.value(), text) << c.name;
    }
    // Only the files themselves were replaced: no temporary file is left
    // beside either target, and nothing outside the project changed.
    EXPECT_EQ(m_temp.content("outside/secret.txt"), "secret");
    auto listed = m_store->list("real");
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed.value().size(), 2u);
}

// The file a change of a final link reaches, by its project path: what
// its review is kept under.
TEST_F(LinkGuard, LinkedFileNamesTheFileOfTheProjectALinkLeadsTo)
{
    m_temp.make_link("project/chain.txt", "lnk.txt");
    std::pair<std::string_view, std::optional<std::string>> const cases[] = {
        { "lnk.txt", "real/f.txt" },
        { "real/up.txt", "plain.txt" },
        { "chain.txt", "real/f.txt" },
        { "plain.txt", std::nullopt },
        { "out.txt", std::nullopt },
        { "sib.txt", std::nullopt },
        { "lnkfolder", std::nullopt },
        { "broken", std::nullopt },
        { "linkdir/f.txt", std::nullopt },
        { "missing.txt", std::nullopt },
    };
    for (auto const& [path, file] : cases)
        EXPECT_EQ(m_store->linked_file(path), file) << path;
}

TEST_F(LinkGuard, EffectsOnTheDisk)
{
    // Removing a link removes only the link.
    ASSERT_TRUE(m_store->remove("out.txt").ok());
    ASSERT_TRUE(m_store->remove("lnkfolder").ok());
    EXPECT_EQ(m_temp.content("outside/secret.txt"), "secret");
    EXPECT_EQ(m_temp.content("project/real/f.txt"), "inner");

    // Renaming moves the link itself.
    ASSERT_TRUE(m_store->rename("broken", "moved/broken").ok());
    EXPECT_TRUE(m_temp.is_link("project/moved/broken"));

    // A refused link copies nothing; a folder holding links copies only its files.
    EXPECT_EQ(outcome(m_store->copy("sib.txt", "x")), final_link("sib.txt"));
    m_temp.make_link("project/real/inner-link", "f.txt");
    ASSERT_TRUE(m_store->copy("real", "copy").ok());
    EXPECT_EQ(m_temp.content("project/copy/f.txt"), "inner");
    EXPECT_FALSE(m_temp.exists("project/copy/up.txt"));
    EXPECT_FALSE(m_temp.exists("project/copy/inner-link"));
    // The copied item itself being an allowed link copies the file it leads to.
    ASSERT_TRUE(m_store->copy("real/up.txt", "copied-link").ok());
    EXPECT_FALSE(m_temp.is_link("project/copied-link"));
    EXPECT_EQ(m_temp.content("project/copied-link"), "plain");
}

TEST_F(LinkGuard, RemovingAFolderNeverFollowsLinksInside)
{
    m_temp.make_link("project/real/to-outside", m_temp / "outside");
    ASSERT_TRUE(m_store->remove("real").ok());
    EXPECT_FALSE(m_temp.exists("project/real"));
    EXPECT_EQ(m_temp.content("outside/secret.txt"), "secret");
}

TEST_F(LinkGuard, ResolveInRootDirectly)
{
    struct Case {
        std::string path;
        FollowLink follow;
        std::string expected;
    };
    Case const cases[] = {
        { "", FollowLink::Yes, root() },
        { "real/f.txt", FollowLink::Yes, root() + "/real/f.txt" },
        { "missing/deeper/x", FollowLink::Yes, root() + "/missing/deeper/x" },
        { "out.txt", FollowLink::No, root() + "/out.txt" },
        { "out.txt", FollowLink::Yes, final_link("out.txt") },
        { "lnk.txt", FollowLink::Yes, root() + "/lnk.txt" },
        { "linkdir/f.txt", FollowLink::No, through("linkdir/f.txt") },
        // No caller passes an unnormalised path; the guard refuses one anyway.
        { "real/../../project-sibling/x.txt", FollowLink::No, R"("real/../../project-sibling/x.txt" leaves the project folder)" },
        { "..", FollowLink::Yes, R"(".." leaves the project folder)" },
    };
    for (auto const& c : cases) {
        auto resolved = resolve_in_root(root(), c.path, c.follow);
        EXPECT_EQ(resolved.ok() ? resolved.value() : resolved.error().text, c.expected) << c.path;
        if (!resolved.ok()) {
            EXPECT_EQ(resolved.error().kind, IoErrorKind::PermissionDenied) << c.path;
        }
    }
    // The store's one-step reads and listings take the same refusal.
    auto const& store = *m_project.store;
    EXPECT_EQ(store.read("real/../../project-sibling/x.txt").error().text, R"("real/../../project-sibling/x.txt" leaves the project folder)");
    EXPECT_EQ(store.list("real/../..").error().text, R"("real/../.." leaves the project folder)");
    EXPECT_TRUE(link_target_is_inner_file(root(), root() + "/lnk.txt"));
    EXPECT_FALSE(link_target_is_inner_file(root(), root() + "/sib.txt"));
    EXPECT_FALSE(link_target_is_inner_file(root(), root() + "/broken"));
    EXPECT_FALSE(link_target_is_inner_file(root(), root() + "/lnkfolder"));
}

}
}
