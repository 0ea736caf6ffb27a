// The program's web service behind the start-up: started and stopped through the data module.

#include "service_fixture.h"

#include <gtest/gtest.h>

using namespace fw;

TEST(WebAdapter, ServiceToolBarStartsAndStopsTheRealServer)
{
    test::TServiceProgram program;
    ASSERT_TRUE(program.Setup());
    const int port = program.Port();
    ASSERT_TRUE(program.Dm.ToggleService());
    ASSERT_TRUE(program.Listening()) << program.Prompt.Last().toStdString();
    EXPECT_FALSE(program.Boxes.Stopped);
    EXPECT_TRUE(test::Get(port).contains("Server: Brantwell Quillendor Server"));
    ASSERT_TRUE(program.Dm.ToggleService());
    EXPECT_TRUE(program.Boxes.Stopped);
    EXPECT_TRUE(test::Get(port).isEmpty());
}
