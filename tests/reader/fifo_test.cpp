// Paths that name FIFOs: every open answers at once, as for a missing file,
// instead of waiting for a writer that never comes.
#include "mifdriver/mif_reader.h"

#include "pair_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST_F(PairTest, FifosGivenAsAnyPathCannotBeOpenedAndDoNotBlock) {
    alarm(20); // a blocking open would hang here
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string mif = Write("a.mif", Header("Columns 1\n  N Integer\n") + "Point 1 2\n");
    const std::string mid = Write("a.mid", "7\n");

    MIFReader fifoMif(fifo.c_str(), mid.c_str(), nullptr);
    EXPECT_EQ(fifoMif.LoadData(), FgnErrFailed);

    MIFReader fifoMid(mif.c_str(), fifo.c_str(), nullptr);
    EXPECT_EQ(fifoMid.LoadData(), FgnErrFailed);

    // A FIFO as the settings file is a missing one: the pair loads.
    MIFReader fifoIni(mif.c_str(), mid.c_str(), fifo.c_str());
    EXPECT_EQ(fifoIni.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_NE(fifoIni.GetCurrent(err), nullptr);
    alarm(0);
}

} // namespace
