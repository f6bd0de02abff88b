// Runs the fuzz target over a fixed, seeded set of inputs, so every build exercises it without
// libFuzzer: the pictures the product uses, mutations of them, random pictures over the
// picture alphabet, and a few oversized repeats.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

// Repeated by hand from the target's source. C linkage carries no parameter types, so a signature
// that drifts apart would still link.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

const char *const kPictures[] = {
    "000{x}yy", "00{z}mm{z}yyyy", "000-dd{x}mm{x}yy", "005{x}yy", "12.mm.yyyy", "001-dd{x}mm{x}yy",
    "{m}{m}/yy", "hh:mm", "yyyy-mm-dd hh:nn:ss", "#,##0.00", "0.00", "0-0", "abc", "0.00E+00",
    "#.##e-0", "0;(0);'nula'", "#,##0.00;(#,##0.00);-", "c", "dddddd", "h:nn am/pm", "hh a/p ampm",
    "'x;\"y'0", "\"unterminated", "dd/mm/yyyy t tt", "zzz z", "ee gg", "",
};

// Repeats weight the draw: 0 and # stand here three times, d, m and h twice.
const char kAlphabet[] = "0#.,;Ee+-'\" dmyhnszctegapAMPD/:{}x0#0#dmh";

// Signed zero, the smallest subnormal, NaN and the infinities sit beside rounding cases: 1.005 and
// 2.675 are stored slightly below their written values.
const double kNumbers[] = {
    0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1.005, 2.675, 1234567.891, 9.999, 99.995, 1e15, 1e-5,
    1e100, -1e-300, 5e-324, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::min(), std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
};

// The first loop in main picks entries 0, 1 and 6 by position, so keep the order when adding
// values.
const int64_t kMsecs[] = {
    0, 1245061800000, 1262303999999, -2208988800000, -62135596800000, 253402300799999,
    std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
};

// The one source of randomness, with a constant seed; an added or removed draw changes the inputs
// that follow it.
std::mt19937_64 rng(20090615);

// Gives 0 to n - 1; n must not be 0, since the remainder would be undefined.
size_t below(size_t n)
{
    return size_t(rng() % n);
}

// Builds the layout the target unpacks: number, time, then picture, in native byte order. The
// picture "0.00" gives 16 + 4 = 20 bytes.
std::string input(double number, int64_t msecs, const std::string &picture)
{
    std::string bytes(16, '\0');
    std::memcpy(bytes.data(), &number, 8);
    std::memcpy(bytes.data() + 8, &msecs, 8);
    return bytes + picture;
}

void run(const std::string &bytes)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

double someNumber()
{
    // One draw in four takes raw bits as a double, which can reach any value, NaNs included;
    // memcpy keeps the pattern where a cast would convert the integer.
    if (rng() % 4 == 0) {
        const uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    return kNumbers[below(std::size(kNumbers))];
}

int64_t someMsecs()
{
    return rng() % 4 == 0 ? int64_t(rng()) : kMsecs[below(std::size(kMsecs))];
}

char someChar()
{
    // Now and then a byte that is no valid UTF-8 on its own.
    return rng() % 16 == 0 ? char(rng()) : kAlphabet[below(sizeof kAlphabet - 1)];
}

// Applies one to four edits. The position may equal the length, where an insertion appends and the
// other edits do nothing; an empty picture can therefore only grow by insertion.
std::string mutated(std::string picture)
{
    const size_t edits = 1 + below(4);
    for (size_t i = 0; i < edits; ++i) {
        const size_t at = picture.empty() ? 0 : below(picture.size() + 1);
        switch (below(4)) {
        case 0:
            picture.insert(at, 1, someChar());
            break;
        case 1:
            if (at < picture.size())
                picture.erase(at, 1);
            break;
        case 2:
            if (at < picture.size())
                picture[at] = someChar();
            break;
        default: // repeat a slice
            if (at < picture.size()) {
                const std::string slice = picture.substr(at, 1 + below(4));
                picture.insert(at, slice + slice);
            }
        }
    }
    return picture;
}

std::string repeated(const std::string &unit, size_t times)
{
    std::string out;
    out.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

} // namespace

int main()
{
    size_t inputs = 0;
    // 27 pictures, 22 numbers and 3 times give 1782 inputs.
    for (const char *picture : kPictures)
        for (double number : kNumbers)
            for (int64_t msecs : {kMsecs[0], kMsecs[1], kMsecs[6]}) {
                run(input(number, msecs, picture));
                ++inputs;
            }

    for (int i = 0; i < 2500; ++i) {
        run(input(someNumber(), someMsecs(), mutated(kPictures[below(std::size(kPictures))])));
        ++inputs;
    }

    for (int i = 0; i < 2500; ++i) {
        // Lengths run from 0 to 47.
        std::string picture(below(48), '\0');
        for (char &c : picture)
            c = someChar();
        run(input(someNumber(), someMsecs(), picture));
        ++inputs;
    }

    // Huge repeat counts: one long run of each picture letter, and long places and exponents.
    for (const char *unit : {"0", "#", ".", ",", ";", "'", "E+", "d", "m", "y", "h", "n", "s", "z",
                             "c", "t", "e", "g", "a", "am/pm", "hm", "#,##0", "0-", ".0", "/:"}) {
        for (double number : {1234567.891, -1e308, 5e-324}) {
            // The count is of units, not bytes: "#,##0" makes a picture of 100000 bytes.
            run(input(number, kMsecs[1], repeated(unit, 20000)));
            ++inputs;
        }
    }
    run(input(1e300, kMsecs[1], "0E+" + std::string(20000, '0')));
    run(input(0.1, kMsecs[1], "0." + std::string(20000, '0')));
    run(input(1.5, kMsecs[1], std::string(20000, '0') + "." + std::string(20000, '#')));
    inputs += 3;

    // Reached only when each input passed, because a broken requirement aborts the process inside
    // run. The total is 1782 + 5000 + 75 + 3 = 6860.
    std::printf("fuzz_formatting_driver: %zu inputs, no failure\n", inputs);
    return 0;
}
