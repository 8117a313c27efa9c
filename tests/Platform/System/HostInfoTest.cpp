// The machine readers over a fake sysfs/procfs tree: each source present, padded, missing or
// unreadable, and the fallbacks in their order (cpufreq before cpuinfo, "Unknown", 0). The live
// readers are checked for plausible values only.

#include "Platform/System/HostInfo.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class HostInfoTest : public testing::Test
{
protected:
    void write(const QString &relativePath, const QByteArray &contents)
    {
        const QString path = m_root.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QString root() const { return m_root.path(); }

    QTemporaryDir m_root;
};

TEST_F(HostInfoTest, MachineModelFromDmiElseUnknown)
{
    EXPECT_EQ(Platform::HostInfo::machineModel(root()), QStringLiteral("Unknown"));
    write(QStringLiteral("sys/class/dmi/id/product_name"), "  \n");
    EXPECT_EQ(Platform::HostInfo::machineModel(root()), QStringLiteral("Unknown"));
    write(QStringLiteral("sys/class/dmi/id/product_name"), "ThinkPad X1 Carbon\n");
    EXPECT_EQ(Platform::HostInfo::machineModel(root()), QStringLiteral("ThinkPad X1 Carbon"));
}

TEST_F(HostInfoTest, FrequencyFromCpufreqThenCpuinfo)
{
    EXPECT_EQ(Platform::HostInfo::processorFrequency(root()), 0u);
    write(QStringLiteral("proc/cpuinfo"), "processor\t: 0\ncpu MHz\t\t: 2400.500\n");
    EXPECT_EQ(Platform::HostInfo::processorFrequency(root()), 2400500000u);
    write(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"), "3600000\n");
    EXPECT_EQ(Platform::HostInfo::processorFrequency(root()), 3600000000u);
    write(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"), "garbage");
    EXPECT_EQ(Platform::HostInfo::processorFrequency(root()), 2400500000u);
}

TEST_F(HostInfoTest, LiveValuesArePlausible)
{
    EXPECT_GT(Platform::HostInfo::memorySize(), 0u);
    EXPECT_GE(Platform::HostInfo::processorCount(), 1);
    EXPECT_FALSE(Platform::HostInfo::machineModel().isEmpty());
    EXPECT_FALSE(Platform::HostInfo::preferredLanguages().isEmpty());
    // The core suite runs a QCoreApplication: no screens to ask.
    EXPECT_TRUE(Platform::HostInfo::screens().isEmpty());
}

} // namespace
