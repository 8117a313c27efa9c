#pragma once

// A scratch folder per test, and a compact way to build and read back small trees.

#include "TestSupport/TavrelTest.h"

#include "Platform/FileSystem/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <map>

namespace FileSystemTest {

// The tree below a folder as "relative path" -> content: file bytes, "<dir>" for a folder and
// "-> target" for a symlink. Hidden entries included.
using Tree = std::map<std::string, QByteArray>;

inline void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Builds \a tree below \a root (folders made as needed).
inline void makeTree(const QString &root, const Tree &tree)
{
    QDir().mkpath(root);
    for (const auto &[relative, content] : tree) {
        const QString path = root + u'/' + QString::fromStdString(relative);
        if (content == "<dir>") {
            QDir().mkpath(path);
        } else if (content.startsWith("-> ")) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_TRUE(
                Platform::FileSystem::createSymbolicLink(path, QString::fromUtf8(content.mid(3))));
        } else {
            writeFile(path, content);
        }
    }
}

// Reads the tree below \a root back in the form makeTree() takes (links not followed).
inline Tree readTree(const QString &root)
{
    Tree tree;
    std::function<void(const QString &, const QString &)> walk
        = [&](const QString &folder, const QString &prefix) {
              const QFileInfoList infos = QDir(folder).entryInfoList(
                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
              for (const QFileInfo &info : infos) {
                  const QString relativePath
                      = prefix.isEmpty() ? info.fileName() : prefix + u'/' + info.fileName();
                  const std::string relative = relativePath.toStdString();
                  if (info.isSymLink())
                      tree[relative] = "-> "
                          + QByteArray::fromStdString(
                                           std::filesystem::read_symlink(
                                               QFile::encodeName(info.filePath()).toStdString())
                                               .string());
                  else if (info.isDir()) {
                      tree[relative] = "<dir>";
                      walk(info.filePath(), relativePath);
                  } else
                      tree[relative] = readAll(info.filePath());
              }
          };
    walk(root, {});
    return tree;
}

class ScratchFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &relative = {}) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.path() + u'/' + relative;
    }

    QTemporaryDir m_dir;
};

} // namespace FileSystemTest
