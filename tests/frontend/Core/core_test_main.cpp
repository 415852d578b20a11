#include <QCoreApplication>
#include <gtest/gtest.h>

// The logic without widgets needs only an event loop: the programs link no widget library.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
