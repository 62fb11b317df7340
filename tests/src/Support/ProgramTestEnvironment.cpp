// One QApplication for all tests of a binary, on the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ProgramTestEnvironmentDetail {

class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "SorvexTests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrana"));
        QCoreApplication::setApplicationName(QStringLiteral("SorvexTests"));
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

}  // namespace ProgramTestEnvironmentDetail

const auto* const kSorvexProgramEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramTestEnvironmentDetail::ProgramEnvironment);
