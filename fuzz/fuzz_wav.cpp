// A reference-audio WAV image; what it accepts, encoded again from its samples, reads back with
// the same rate and samples.
#include "fuzz_support.hpp"
#include "orvane/audio/reference_audio.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    auto audio = parse_reference_wav(std::vector<std::uint8_t>(data, data + size));
    // The cap itself is already too much: an input of exactly kReferenceAudioMaxBytes must be
    // refused, and with TooLarge rather than another error. This check has to stand before the
    // early return below, which would let a refusal for the wrong reason pass unnoticed.
    if (size >= kReferenceAudioMaxBytes) {
        fuzz::check(!audio && audio.error() == ReferenceAudioError::TooLarge, "a file at the size cap is refused");
    }
    if (!audio) return 0;
    const std::vector<std::int16_t> samples = audio->samples();
    fuzz::check(samples.size() == audio->sample_count(), "the samples are as many as counted");
    (void)audio->samples(audio->sample_count() / 2, audio->sample_count());
    // The encoder's result offers the same accessors as the parsed audio, so rate, samples, peak
    // and clipping count are compared directly.
    auto again = encode_wav_mono16(audio->sample_rate(), samples);
    fuzz::check(again.has_value(), "accepted audio encodes again");
    fuzz::check(again->sample_rate() == audio->sample_rate(), "the rate survives the round trip");
    fuzz::check(again->samples() == samples, "the samples survive the round trip");
    fuzz::check(again->peak() == audio->peak() && again->clipped_samples() == audio->clipped_samples(),
                "the measurements do not depend on the file's other chunks");
    return 0;
}
