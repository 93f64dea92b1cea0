// One generated venue session driven through the real path of its record: the caption log of
// each output (two to five, two of them in the same language; English or Japanese, French,
// German, Korean) fed with speech and translations in a generated order (pauses of 0 to 700 s; a
// translation before the next speech, with it, after it, in halves around it or never; sentences
// the languages count differently: "z. B.", "Nr. 5", "3. Quartal", "e.g.", "Mr.", "U.S.", "3.5",
// an ellipsis, a Chinese sentence with a comma translated as two, two translated as one; the
// service keeping a segment open into the next sentence across any pause; the service rewriting
// either side, before a pause parts a segment, with the speech after it or after it), each
// update stored into the archive's running record, the record closed, read back from its file,
// and exported as subtitles. Then it checks what a user reads: every stored caption and every cue
// holds the translation of its own speech and no other (each sentence and its translation are
// tagged by their place in what was said and translated), and comes within 6 s of when its
// speech came, in order; no cue line empty, the speaker's mark alone or starting with a closing
// mark, and no translation the language mark alone; no line wider than a line, no number parted
// from its prefix, counter or unit, no emoji sequence cut, no word of a spaced language cut;
// every word stored in exactly one caption and one cue of its output.
//
// The choices come from a VenueWalkChoices: a seeded generator in the test, the fuzzer's bytes
// in the fuzz target. venue_record_walk returns the first broken promise with what shows it, or
// nothing.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "orvane/engine/archive.hpp"
#include "orvane/engine/chat_log.hpp"
#include "orvane/engine/transcript_export.hpp"
#include "subtitle_lines.hpp"
#include "unicode_text.hpp"

namespace orvane::venue_walk {

// A number below `bound` (bound > 0) for each choice the walk makes.
class VenueWalkChoices {
public:
    virtual ~VenueWalkChoices() = default;
    virtual std::uint32_t below(std::uint32_t bound) = 0;
};

// One thing said, with its translation into each language the walk uses, and what no line
// break may part on either side.
struct Sentence {
    std::string_view zh;
    std::string_view en;
    std::string_view fr;
    std::string_view de;
    std::string_view ja;
    std::string_view ko;
    std::vector<std::string_view> whole;  // on whichever side they stand
    // Each language's sentence rules count as many sentences in the speech as in every
    // translation: only such sentences share a segment with another one, where nothing but those
    // rules tells which translation belongs to which speech. The others ("z. B.", "3. Quartal",
    // a sentence with a comma translated as two, two translated as one) are each a segment of
    // their own, as the services send them: their pairing is the service's.
    bool counts_alike = true;
};

inline const std::vector<Sentence>& sentences() {
    static const std::vector<Sentence> table = {
        {"第三章讲的是明年的预算。", "Chapter three covers the budget of next year.", "Le chapitre trois porte sur le budget.",
         "Kapitel drei behandelt das Budget.", "第三章は来年の予算です。", "제3장은 내년 예산을 다룹니다.", {"第三章"}},
        {"我们一共准备了三百五十个座位。", "We prepared 350 seats in all.", "Nous avons préparé 350 places.",
         "Wir haben 350 Plätze vorbereitet.", "座席を三百五十個用意しました。", "모두 350석을 준비했습니다.", {"三百五十个", "三百五十個"}},
        {"第3季度的收入是3.5亿元。", "Revenue in the third quarter was 3.5 billion.",
         "Le revenu du 3e trimestre était de 3,5 milliards.", "Im dritten Quartal lag der Umsatz bei 3,5 Mrd.",
         "第3四半期の収入は3.5億元でした。", "3분기 수입은 3.5억 위안이었습니다.", {"第3季度", "3.5亿元", "3.5億元"},
         false},  // "Mrd." ends it, and the rules read it as an abbreviation
        {"门票的价格是$1,000美元。", "A ticket costs $1,000 each.", "Le billet coûte 1000 $ par personne.",
         "Eine Karte kostet 1.000 $ pro Person.", "チケットは1,000ドルです。", "입장권은 $1,000입니다.",
         {"$1,000美元", "$1,000", "1000 $", "1.000 $", "1,000ドル"}},
        {"今年的销售额增长了百分之五十。", "Sales grew by 50 % this year.", "Les ventes ont augmenté de 50 % cette année.",
         "Der Umsatz wuchs dieses Jahr um 50 %.", "今年の売上は50%増えました。", "올해 매출이 50 % 늘었습니다.",
         {"百分之五十", "50 %", "50%"}},
        {"请大家一起鼓掌👍🏽。", "Please give a big hand 👍🏽.", "Applaudissez bien fort 👍🏽.", "Bitte kräftig klatschen 👍🏽.",
         "皆さん拍手をお願いします👍🏽。", "모두 크게 박수 쳐 주세요 👍🏽.", {"👍🏽"}},
        {"欢迎来自🇩🇪的朋友们。", "Welcome to our friends from 🇩🇪.", "Bienvenue aux amis venus de 🇩🇪.",
         "Willkommen, Freunde aus 🇩🇪.", "🇩🇪からの友人を歓迎します。", "🇩🇪에서 온 친구들을 환영합니다.", {"🇩🇪"}},
        {"会场距离车站大约3 km。", "The hall is about 3 km from the station.", "La salle est à environ 3 km de la gare.",
         "Die Halle liegt etwa 3 km vom Bahnhof.", "会場は駅から約3 kmです。", "회의장은 역에서 약 3 km입니다.", {"3 km"}},
        {"第十二章我们下午再讨论。", "We discuss chapter twelve in the afternoon.",
         "Nous verrons le chapitre douze cet après-midi.", "Kapitel zwölf besprechen wir am Nachmittag.",
         "第十二章は午後に話し合います。", "제12장은 오후에 논의합니다.", {"第十二章"}},
        {"家庭套票包含👨‍👩‍👧三个人。", "The family pass 👨‍👩‍👧 covers three people.",
         "Le pass famille 👨‍👩‍👧 couvre trois personnes.", "Der Familienpass 👨‍👩‍👧 gilt für drei Personen.",
         "家族券👨‍👩‍👧は三人分です。", "가족권 👨‍👩‍👧은 세 명용입니다.", {"👨‍👩‍👧"}},
        {"下面请第一位发言人上台讲话，时间大约是十五分钟左右，请大家保持安静。",
         "Next the first speaker comes to the stage and talks for about fifteen minutes, so please keep quiet.",
         "Le premier orateur monte maintenant sur scène pour environ quinze minutes, merci de garder le silence.",
         "Nun kommt der erste Redner für etwa fünfzehn Minuten auf die Bühne, bitte seien Sie leise.",
         "次に最初の発表者が登壇して約十五分間話しますので、皆さん静かにしてください。",
         "다음으로 첫 번째 발표자가 무대에 올라 약 15분 동안 발표하니 조용히 해 주세요.", {"十五分钟", "十五分間"}},
        {"感谢各位今天的到来，我们明天上午9点在同一个会议室继续开会。",
         "Thank you all for coming today; we continue tomorrow at 9 in the same room.",
         "Merci à tous d'être venus; nous reprenons demain à 9 heures dans la même salle.",
         "Danke an alle fürs Kommen; wir machen morgen um 9 Uhr im selben Raum weiter.",
         "本日はありがとうございました、明日の午前9時に同じ会議室で再開します。",
         "오늘 와 주셔서 감사합니다; 내일 오전 9시에 같은 방에서 계속합니다.", {"9点", "9時"}},
        // Points that end no sentence: "z. B.", "Nr. 5", "e.g.", "Mr.", "U.S.", "3.5", an ellipsis.
        {"比如第三季度。", "For example, the third quarter.", "Par exemple, le troisième trimestre.", "Z. B. das dritte Quartal.",
         "例えば第3四半期。", "예를 들어 3분기입니다.", {}},
        {"请看五号展台。", "Please look at stand No. 5 now.", "Regardez le stand no 5.", "Bitte sehen Sie sich Stand Nr. 5 an.",
         "5番ブースをご覧ください。", "5번 부스를 봐 주세요.", {}},
        {"史密斯先生昨天去了美国。", "Mr. Smith went to the U.S. yesterday.", "M. Smith est allé aux États-Unis hier.",
         "Herr Smith flog gestern in die USA.", "スミスさんは昨日アメリカに行きました。", "스미스 씨는 어제 미국에 갔습니다.", {}},
        {"利润增长了百分之三点五，例如在亚洲。", "Profit grew by 3.5 percent, e.g. in Asia.",
         "Le bénéfice a crû de 3,5 %, p. ex. en Asie.", "Der Gewinn wuchs um 3,5 %, z. B. in Asien.",
         "利益は3.5%伸びました、例えばアジアで。", "이익은 3.5% 늘었습니다, 예를 들어 아시아에서.", {}},
        {"等一下……这是什么？", "Wait... what is this?", "Attendez... qu'est-ce que c'est ?", "Moment... was ist das?",
         "ちょっと待って……これは何？", "잠깐만요... 이게 뭐죠?", {}},
        // A German ordinal's point the rules read as a sentence's end.
        {"第三季度收入增长。", "Revenue grew in the third quarter.", "Le chiffre d'affaires a augmenté au 3e trimestre.",
         "Im 3. Quartal stieg der Umsatz.", "第3四半期に収入が伸びました。", "3분기에 매출이 늘었습니다.", {}, false},
        // One sentence with a comma translated as two, two translated as one.
        {"第三季度收入增长了，利润也增加了。", "Revenue grew in the third quarter. Profit rose as well.",
         "Le chiffre d'affaires a augmenté. Le bénéfice aussi.", "Der Umsatz wuchs. Auch der Gewinn stieg.",
         "収入が伸びました。利益も増えました。", "매출이 늘었습니다. 이익도 늘었습니다.", {}, false},
        {"我们到了。请坐。", "We are here, so please sit down.", "Nous sommes là, asseyez-vous.",
         "Wir sind da, bitte setzen Sie sich.", "着きましたので、お座りください。", "도착했으니 앉으세요.", {}, false},
    };
    return table;
}

inline std::string_view translation_of(const Sentence& sentence, std::string_view language) {
    if (language == "en") return sentence.en;
    if (language == "fr") return sentence.fr;
    if (language == "de") return sentence.de;
    if (language == "ko") return sentence.ko;
    return sentence.ja;
}

// The text without its white space: what two cuttings of one text share.
inline std::string without_spaces(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        if (!text::is_whitespace(text::decode_at(text, at))) out.append(text.substr(from, at - from));
    }
    return out;
}

inline std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t from = at;
        const bool end = at == text.size();
        if (end || text::is_whitespace(text::decode_at(text, at))) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            if (end) break;
            continue;
        }
        word.append(text.substr(from, at - from));
    }
    return words;
}

struct Cue {
    std::uint64_t start_ms = 0;
    std::string original;
    std::optional<std::string> translation;  // none: the cue has no translation line
};

// The cues of `srt`, or a broken promise about its form.
inline std::optional<std::string> parse_srt(std::string_view srt, std::vector<Cue>& cues) {
    std::size_t number = 0;
    while (!srt.empty()) {
        const std::size_t end = srt.find("\n\n");
        if (end == std::string_view::npos) return fmt::format("cue {} has no empty line after it", number + 1);
        std::vector<std::string_view> lines;
        for (std::string_view block = srt.substr(0, end); !block.empty();) {
            const std::size_t line_end = std::min(block.find('\n'), block.size());
            lines.push_back(block.substr(0, line_end));
            block.remove_prefix(std::min(line_end + 1, block.size()));
        }
        srt.remove_prefix(end + 2);
        ++number;
        if (lines.size() != 3 && lines.size() != 4) return fmt::format("cue {} has {} lines", number, lines.size());
        if (lines[0] != std::to_string(number)) return fmt::format("cue {} is numbered {}", number, lines[0]);
        const std::string_view times = lines[1];
        if (times.size() < 29 || times.substr(12, 5) != " --> ") return fmt::format("cue {} times: {}", number, times);
        const auto ms = [](std::string_view t) {
            return std::stoull(std::string(t.substr(0, 2))) * 3'600'000 + std::stoull(std::string(t.substr(3, 2))) * 60'000 +
                   std::stoull(std::string(t.substr(6, 2))) * 1000 + std::stoull(std::string(t.substr(9, 3)));
        };
        constexpr std::string_view kTag = "[会场] ";
        if (!lines[2].starts_with(kTag)) return fmt::format("cue {} speaker line: {}", number, lines[2]);
        Cue cue{ms(times.substr(0, 12)), std::string(lines[2].substr(kTag.size())), std::nullopt};
        if (lines.size() == 4) cue.translation = std::string(lines[3]);
        cues.push_back(std::move(cue));
    }
    return std::nullopt;
}

struct Event {
    std::uint64_t at_ms = 0;
    std::size_t output = 0;
    CaptionUpdate update;
};

// What one output was given: its sentences' texts as said, when each came to it, and the
// translations that came (in order, a missing one left out).
struct OutputPlan {
    std::string language;
    std::vector<std::string> said;
    // Per sentence, when each piece of its speech came: (bytes of the sentence without white
    // space before the piece, time).
    std::vector<std::vector<std::pair<std::size_t, std::uint64_t>>> came;
    std::vector<std::string> translations;
    std::vector<std::size_t> translated;  // the sentence of each translation
    std::vector<std::size_t> segment;     // the service's segment of each sentence
    std::size_t segments = 0;
};

class FixedArchiveEnvironment final : public ArchiveEnvironment {
public:
    std::chrono::steady_clock::time_point monotonic_now() override { return start + std::chrono::milliseconds(now_ms); }
    UtcTime utc_now() override { return add_milliseconds(UtcTime{1'750'000'000, 0}, now_ms).value_or(UtcTime{}); }
    std::string uuid_v4_hex() override { return fmt::format("{:032x}", ++ids); }

    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::time_point(std::chrono::hours(1000));
    std::uint64_t now_ms = 0;
    std::uint64_t ids = 0;
};

constexpr std::uint64_t kWithin = 6000;

// A folder of its own, named `name` and a random part, for the walk's records: in memory where
// the system offers a folder there, as the record is written at every caption save and a run
// walks thousands of sessions.
inline std::filesystem::path walk_folder(std::string_view name) {
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";
    const std::filesystem::path base = std::filesystem::is_directory(memory, error) ? memory : std::filesystem::temp_directory_path();
    std::random_device random;
    return base / fmt::format("{}-{:08x}{:08x}", name, random(), random());
}

// Cuts a text in two at a character: the first part of about half.
inline std::pair<std::string, std::string> halves(std::string_view text) {
    text::CharIndex index;
    index.assign(text);
    const std::size_t half = index.size() / 2;
    return {std::string(index.slice(0, half)), std::string(index.slice(half, index.size()))};
}

// The pause after a sentence: mostly a breath, sometimes a stop of a few seconds around the
// record's pause, now and then minutes.
inline std::uint64_t pause_ms(VenueWalkChoices& choose) {
    switch (choose.below(6)) {
        case 0:
        case 1: return choose.below(1500);
        case 2: return 1500 + choose.below(3000);
        case 3: return 3000 + choose.below(3000);
        case 4: return 6000 + choose.below(60'000);
        default: return 60'000 + choose.below(640'000);
    }
}

// When the speech at byte `at` of `texts` joined without white space came (`fraction_of`: the
// byte's place is read as the same share of the sentence's speech, for a translation).
inline std::uint64_t came_at(const OutputPlan& plan, const std::vector<std::string>& texts,
                             const std::vector<std::size_t>& sentence_of, std::size_t at) {
    std::size_t sum = 0;
    std::size_t t = 0;
    while (t + 1 < texts.size() && at >= sum + without_spaces(texts[t]).size()) {
        sum += without_spaces(texts[t]).size();
        ++t;
    }
    const std::size_t s = sentence_of[t];
    const std::size_t length = std::max<std::size_t>(1, without_spaces(texts[t]).size());
    const std::size_t spoken = without_spaces(plan.said[s]).size();
    const std::size_t byte = std::min(at - sum, length - 1) * spoken / length;
    std::uint64_t when = plan.came[s].front().second;
    for (const auto& [from, ms] : plan.came[s]) {
        if (from <= byte) when = ms;
    }
    return when;
}

// The first and last sentence whose text touches bytes [from, to) of `texts` joined without
// white space (`sentence_of`: the sentence of each text).
inline std::pair<std::size_t, std::size_t> sentences_touched(const std::vector<std::string>& texts,
                                                             const std::vector<std::size_t>& sentence_of,
                                                             std::size_t from, std::size_t to) {
    std::pair<std::size_t, std::size_t> touched{SIZE_MAX, 0};
    std::size_t sum = 0;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::size_t size = without_spaces(texts[t]).size();
        if (sum < to && from < sum + size) {
            touched.first = std::min(touched.first, sentence_of[t]);
            touched.second = std::max(touched.second, sentence_of[t]);
        }
        sum += size;
    }
    return touched;
}

// Whether the translation at bytes [put_from, +put_size) of an output's translations (joined
// without white space) belongs to the speech at [said_from, +said_size) of what it said: every
// sentence it translates is one whose speech it stands with.
inline std::optional<std::string> check_pairing(const OutputPlan& plan, std::string_view what, std::size_t said_from,
                                                std::size_t said_size, std::size_t put_from, std::size_t put_size) {
    if (put_size == 0) return std::nullopt;
    if (said_size == 0) return fmt::format("{}: a translation without its speech", what);
    std::vector<std::size_t> each(plan.said.size());
    for (std::size_t s = 0; s < each.size(); ++s) each[s] = s;
    const auto said = sentences_touched(plan.said, each, said_from, said_from + said_size);
    const auto put = sentences_touched(plan.translations, plan.translated, put_from, put_from + put_size);
    if (put.first < said.first || put.second > said.second) {
        return fmt::format("{}: the translation of sentence {} to {} with the speech of sentence {} to {}", what, put.first,
                           put.second, said.first, said.second);
    }
    return std::nullopt;
}

// Whether a cue line starts with a mark that closes or continues what stands before it.
inline bool starts_with_closing_mark(std::string_view line) {
    static constexpr std::u32string_view kClosing = U",.;:!?)]}»%，。、；：！？）」』】〕…·";
    line = text::trim(line);
    if (line.empty()) return false;
    std::size_t at = 0;
    return kClosing.find(text::decode_at(line, at)) != std::u32string_view::npos;
}

// Checks one output's cues against what it was given and what its record holds.
inline std::optional<std::string> check_output_cues(const OutputPlan& plan, std::span<const Cue> cues, std::string_view mark,
                                                    std::string_view stored_said, std::string_view stored_put) {
    const bool spaced = plan.language != "ja";
    std::string said_all;
    std::string put_all;
    std::vector<std::string> put_words;
    for (const std::string& translation : plan.translations) {
        put_all += without_spaces(translation);
        for (std::string& word : words_of(translation)) put_words.push_back(std::move(word));
    }
    for (const std::string& said : plan.said) said_all += without_spaces(said);
    std::string cue_said;
    std::string cue_put;
    std::vector<std::string> cue_words;
    std::size_t said_at = 0;  // bytes into said_all
    std::size_t put_at = 0;
    std::uint64_t previous_start = 0;
    std::vector<std::size_t> each(plan.said.size());
    for (std::size_t s = 0; s < each.size(); ++s) each[s] = s;
    for (const Cue& cue : cues) {
        if (cue.start_ms < previous_start) return fmt::format("a cue at {} ms after one at {} ms", cue.start_ms, previous_start);
        previous_start = cue.start_ms;
        std::string put;
        if (cue.translation) {
            if (!cue.translation->starts_with(mark)) return fmt::format("translation line without its mark: {}", *cue.translation);
            put = cue.translation->substr(mark.size());
            if (text::trim(put).empty()) return fmt::format("a translation line empty or its mark alone: \"{}\"", *cue.translation);
        }
        for (const std::string_view line : {std::string_view(cue.original), std::string_view(put)}) {
            if (subtitle_lines::line_width(line) > subtitle_lines::kLineWidth) return fmt::format("a line wider than a line: {}", line);
        }
        // When the cue's speech came, from its first piece to its last: by its original, or
        // without one by its translation.
        std::optional<std::pair<std::uint64_t, std::uint64_t>> came;
        const std::string said = without_spaces(cue.original);
        const std::string translated = without_spaces(put);
        if (starts_with_closing_mark(cue.original) || starts_with_closing_mark(put)) {
            return fmt::format("a cue line starts with a mark: \"{}\" / \"{}\"", cue.original, put);
        }
        const std::string cue_name = fmt::format("the cue \"{}\" / \"{}\"", cue.original, put);
        if (auto broken = check_pairing(plan, cue_name, said_at, said.size(), put_at, translated.size())) return broken;
        if (!said.empty()) {
            came.emplace(came_at(plan, plan.said, each, said_at), came_at(plan, plan.said, each, said_at + said.size() - 1));
        }
        if (!came && !translated.empty() && !plan.translations.empty()) {
            came.emplace(came_at(plan, plan.translations, plan.translated, put_at),
                         came_at(plan, plan.translations, plan.translated, put_at + translated.size() - 1));
        }
        if (came && (cue.start_ms + kWithin < came->first || cue.start_ms > came->second + kWithin)) {
            return fmt::format("the cue \"{}\" / \"{}\" at {} ms, its speech from {} to {} ms", cue.original, put,
                               cue.start_ms, came->first, came->second);
        }
        said_at += said.size();
        put_at += translated.size();
        cue_said += said;
        cue_put += translated;
        for (std::string& word : words_of(put)) cue_words.push_back(std::move(word));
    }
    if (cue_said != said_all || cue_said != without_spaces(stored_said)) {
        return fmt::format("the cues say \"{}\", the record \"{}\", the speech \"{}\"", cue_said, stored_said, said_all);
    }
    if (cue_put != put_all || cue_put != without_spaces(stored_put)) {
        return fmt::format("the cues translate \"{}\", the record \"{}\", the service \"{}\"", cue_put, stored_put, put_all);
    }
    if (spaced && cue_words != put_words) {
        return fmt::format("a word cut: the cues' words \"{}\", the translations' \"{}\"", fmt::join(cue_words, "|"),
                           fmt::join(put_words, "|"));
    }
    // What no line break may part stands whole in one line.
    for (std::size_t s = 0; s < plan.said.size(); ++s) {
        const Sentence* sentence = nullptr;
        for (const Sentence& candidate : sentences()) {
            if (candidate.zh == plan.said[s]) sentence = &candidate;
        }
        if (!sentence) continue;
        for (const std::string_view whole : sentence->whole) {
            const bool in_speech = plan.said[s].find(whole) != std::string::npos;
            const bool in_translation = std::any_of(plan.translated.begin(), plan.translated.end(), [&](std::size_t t) {
                return t == s && translation_of(*sentence, plan.language).find(whole) != std::string_view::npos;
            });
            if (!in_speech && !in_translation) continue;
            const bool kept = std::any_of(cues.begin(), cues.end(), [&](const Cue& cue) {
                return cue.original.find(whole) != std::string::npos ||
                       (cue.translation && cue.translation->find(whole) != std::string::npos);
            });
            if (!kept) return fmt::format("\"{}\" cut across lines", whole);
        }
    }
    return std::nullopt;
}

// With `trace`, what was fed and what came out is written there too.
inline std::optional<std::string> venue_record_walk(VenueWalkChoices& choose, const std::filesystem::path& folder,
                                                    std::string* trace = nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    auto environment = std::make_shared<FixedArchiveEnvironment>();
    auto loaded = Archive::load(folder, environment);
    if (!loaded) return "the archive does not open: " + loaded.error().display();
    Archive archive = std::move(*loaded);

    // The outputs: two or more, the first two in one language.
    const std::size_t outputs = 2 + choose.below(4);
    std::vector<std::string> languages;
    const std::string pair = choose.below(4) == 0 ? "ja" : "en";
    languages = {pair, pair};
    for (const std::string_view other : {"fr", "de", pair == "ja" ? "en" : "ja", "ko"}) {
        if (languages.size() < outputs) languages.emplace_back(other);
    }
    std::string targets;
    for (const std::string& language : languages) targets += (targets.empty() ? "" : " / ") + language;
    auto begun = archive.begin_session("fake doubao", "zh → " + targets, "venue", "zh", targets, std::nullopt);
    if (!begun) return "the record does not open: " + begun.error().display();
    const std::string id = *begun;

    // What is said: sentences of the table, each once, in a drawn order, with the pause after each.
    std::vector<std::size_t> left(sentences().size());
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = i;
    const std::size_t count = 2 + choose.below(6);
    std::vector<const Sentence*> said;
    std::vector<std::uint64_t> said_ms;
    std::vector<std::uint64_t> takes_ms;
    std::uint64_t at_ms = 500 + choose.below(3000);
    for (std::size_t s = 0; s < count && !left.empty(); ++s) {
        const std::size_t pick = choose.below(static_cast<std::uint32_t>(left.size()));
        said.push_back(&sentences()[left[pick]]);
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
        said_ms.push_back(at_ms);
        // About four characters a second, and never all at once.
        takes_ms.push_back(std::max<std::uint64_t>(600, text::char_count(said.back()->zh) * 250));
        at_ms += takes_ms.back() + 900 + pause_ms(choose);
    }

    std::vector<OutputPlan> plans(outputs);
    std::vector<Event> events;
    const auto push = [&events](std::uint64_t at, std::size_t k, std::string text, CaptionSide side, CaptionPhase phase) {
        events.push_back(Event{at, k, CaptionUpdate{std::move(text), side, phase}});
    };
    for (std::size_t k = 0; k < outputs; ++k) {
        OutputPlan& plan = plans[k];
        plan.language = languages[k];
        const bool spaced = plan.language != "ja";
        std::uint64_t translation_free_ms = 0;  // an output's translations come in order
        bool stopped = false;
        std::vector<std::uint64_t> starts;
        for (std::size_t s = 0; s < said.size(); ++s) starts.push_back(said_ms[s] + choose.below(800));
        // The service's segment so far on each side (what a replacement gives whole), and a
        // misheard end of speech that the next update of the segment puts right.
        std::string segment_said;
        std::string segment_put;
        bool wrong_end = false;
        for (std::size_t s = 0; s < said.size(); ++s) {
            const std::string zh(said[s]->zh);
            const std::uint64_t start = starts[s];
            const std::uint64_t done = start + takes_ms[s];
            const bool last = s + 1 == said.size();
            // Now and then the service keeps a segment open into the next sentence, across
            // whatever pause: both sides of the two are then one segment.
            const bool joins_next = !last && said[s]->counts_alike && said[s + 1]->counts_alike && choose.below(3) == 0;
            plan.said.push_back(zh);
            plan.segment.push_back(plan.segments);
            if (!joins_next) ++plan.segments;
            // The speech as it is said: in pieces of a few characters at its pace; the first
            // piece now and then misheard and rewritten with the next, or the last one misheard
            // and rewritten by the segment's final wording or, in a segment that goes on, with
            // the next sentence's first piece (the same update brings the later speech).
            text::CharIndex chars;
            chars.assign(zh);
            const std::size_t piece = 4 + choose.below(12);
            const std::uint32_t rewrite = choose.below(5);  // 0: the first piece, 1: the last one
            plan.came.emplace_back();
            std::string so_far;
            for (std::size_t from = 0; from < chars.size(); from += piece) {
                const std::size_t to = std::min(chars.size(), from + piece);
                const std::string text(chars.slice(from, to));
                const std::uint64_t when = start + takes_ms[s] * from / chars.size();
                plan.came.back().emplace_back(without_spaces(so_far).size(), when);
                if (wrong_end) {
                    push(when, k, segment_said + text, CaptionSide::Original, CaptionPhase::Replacement);
                    wrong_end = false;
                } else if (rewrite == 0 && from == 0 && piece < chars.size()) {
                    push(when, k, text + "那个", CaptionSide::Original, CaptionPhase::Delta);
                } else if (rewrite == 0 && from == piece) {
                    push(when, k, segment_said + text, CaptionSide::Original, CaptionPhase::Replacement);
                } else if (rewrite == 1 && from > 0 && to == chars.size() && to - from >= 2) {
                    // "…预算。" heard as "…预那个算。"
                    push(when, k, std::string(chars.slice(from, to - 2)) + "那个" + std::string(chars.slice(to - 2, to)),
                         CaptionSide::Original, CaptionPhase::Delta);
                    wrong_end = true;
                } else {
                    push(when, k, text, CaptionSide::Original, CaptionPhase::Delta);
                }
                so_far += text;
                segment_said += text;
            }
            if (!joins_next) {
                push(done, k, wrong_end ? segment_said : std::string(), CaptionSide::Original, CaptionPhase::Final);
                wrong_end = false;
                segment_said.clear();
            }
            // The translation: before the next speech, with it, after it, in halves around it, or
            // never; now and then a first wording that the service rewrites, before the next
            // speech or after it (after the record parted the two).
            const std::uint64_t next = last ? done + 3000 : starts[s + 1];
            const std::string put(translation_of(*said[s], plan.language));
            const std::string gap = segment_put.empty() || !spaced ? std::string() : std::string(" ");
            const auto [put_first, put_rest] = halves(put);
            const auto at = [&translation_free_ms](std::uint64_t ms) {
                translation_free_ms = std::max(translation_free_ms + 1, ms);
                return translation_free_ms;
            };
            // Never: from this sentence on the output's translations stop (a segment closed
            // without a text, followed by more, the caption log pairs with what comes next, so
            // nothing could tell what it lacks).
            const std::uint32_t order = stopped ? 4 : choose.below(7);
            if (order == 4) {
                stopped = true;
                continue;
            }
            plan.translations.push_back(put);
            plan.translated.push_back(s);
            switch (order) {
                case 0: push(at(done + 100), k, gap + put, CaptionSide::Translation, CaptionPhase::Delta); break;
                case 1: push(at(next), k, gap + put, CaptionSide::Translation, CaptionPhase::Delta); break;
                case 2:
                    push(at(next + 1000 + choose.below(2000)), k, gap + put, CaptionSide::Translation, CaptionPhase::Delta);
                    break;
                case 3:
                    push(at(done + 100), k, gap + put_first, CaptionSide::Translation, CaptionPhase::Delta);
                    push(at(next), k, put_rest, CaptionSide::Translation, CaptionPhase::Delta);
                    break;
                default: {
                    push(at(done + 100), k, gap + put_first + " …", CaptionSide::Translation, CaptionPhase::Delta);
                    const std::uint64_t again = order == 5 ? done + 400 : next + 200 + choose.below(1000);
                    push(at(again), k, segment_put + gap + put, CaptionSide::Translation, CaptionPhase::Replacement);
                    break;
                }
            }
            segment_put += gap + put;
            if (!joins_next) {
                push(at(translation_free_ms), k, {}, CaptionSide::Translation, CaptionPhase::Final);
                segment_put.clear();
            }
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at_ms < b.at_ms; });

    // Through the caption logs into the running record, as the venue session feeds it.
    std::vector<ChatLog> logs(outputs);
    std::vector<std::vector<CaptionRow>> rows(outputs);
    for (const Event& event : events) {
        if (trace) {
            fmt::format_to(std::back_inserter(*trace), "{} ms output {} {} {} \"{}\"\n", event.at_ms, event.output,
                           event.update.side == CaptionSide::Original ? "original" : "translation",
                           static_cast<int>(event.update.phase), event.update.text);
        }
        logs[event.output].push_row_pair("zh", plans[event.output].language, event.update);
        for (std::size_t k = 0; k < outputs; ++k) {
            rows[k] = logs[k].caption_rows(false);
            for (CaptionRow& row : rows[k]) row.translation = fmt::format("[{}] {}", plans[k].language, row.translation);
        }
        environment->now_ms = event.at_ms;
        const std::vector<std::span<const CaptionRow>> spans(rows.begin(), rows.end());
        if (auto stored = archive.sync_active_venue_captions(spans); !stored) return "a store failed: " + stored.error().display();
    }
    environment->now_ms += 2000;
    const Session held = *archive.find(id);
    if (auto finished = archive.finish_active(); !finished) return "the record does not close: " + finished.error().display();

    // The record as its file holds it.
    auto again = Archive::load(folder, environment);
    if (!again) return "the archive does not open again: " + again.error().display();
    const Session* read = again->find(id);
    if (!read) return std::string("the record is not on disk");
    if (read->captions != held.captions) return std::string("the record read back holds other captions than were stored");

    if (trace) {
        for (std::size_t k = 0; k < outputs; ++k) {
            for (const CaptionRow& row : rows[k]) {
                fmt::format_to(std::back_inserter(*trace), "row of output {}: \"{}\" / \"{}\"\n", k, row.original, row.translation);
            }
        }
        for (const Caption& caption : read->captions) {
            fmt::format_to(std::back_inserter(*trace), "stored {} ms output {}: \"{}\" / \"{}\"\n", caption.elapsed_ms,
                           caption.output.value_or(0), caption.original, caption.translation);
        }
        *trace += session_transcript_srt(*read);
    }
    std::vector<Cue> all;
    if (auto broken = parse_srt(session_transcript_srt(*read), all)) return "the export: " + *broken;
    for (const Cue& cue : all) {
        if (!cue.translation) continue;
        const std::string_view put = text::trim(*cue.translation);
        const std::size_t close = put.find(']');
        if (put.empty() || (put.starts_with('[') && close + 1 == put.size())) {
            return fmt::format("the export: a translation line \"{}\"", *cue.translation);
        }
    }
    for (std::size_t k = 0; k < outputs; ++k) {
        const std::string mark = fmt::format("[{}] ", plans[k].language);
        Session one = *read;
        one.captions.clear();
        std::string stored_said;
        std::string stored_put;
        std::uint64_t previous = 0;
        for (const Caption& caption : read->captions) {
            if (caption.output != k) continue;
            if (caption.elapsed_ms < previous) return fmt::format("output {}: a caption stored out of order", k);
            previous = caption.elapsed_ms;
            if (!caption.translation.empty() &&
                (!caption.translation.starts_with(mark) || text::trim(caption.translation.substr(mark.size())).empty())) {
                return fmt::format("output {}: a stored translation \"{}\"", k, caption.translation);
            }
            if (text::trim(caption.original).empty() && caption.translation.empty()) return fmt::format("output {}: an empty caption", k);
            // Stored at the time its speech came.
            if (const std::string said = without_spaces(caption.original); !said.empty()) {
                std::vector<std::size_t> each(plans[k].said.size());
                for (std::size_t s = 0; s < each.size(); ++s) each[s] = s;
                const std::uint64_t came = came_at(plans[k], plans[k].said, each, without_spaces(stored_said).size());
                if (caption.elapsed_ms + kWithin < came || caption.elapsed_ms > came + kWithin) {
                    return fmt::format("output {}: \"{}\" stored at {} ms, said at {} ms", k, caption.original, caption.elapsed_ms, came);
                }
            }
            const std::string_view stored_translation =
                caption.translation.empty() ? std::string_view() : std::string_view(caption.translation).substr(mark.size());
            if (auto broken = check_pairing(plans[k], fmt::format("output {}: the caption \"{}\" / \"{}\"", k, caption.original, stored_translation),
                                            without_spaces(stored_said).size(), without_spaces(caption.original).size(),
                                            without_spaces(stored_put).size(), without_spaces(stored_translation).size())) {
                return broken;
            }
            stored_said += caption.original;
            stored_put += stored_translation;
            one.captions.push_back(caption);
        }
        std::vector<Cue> cues;
        if (auto broken = parse_srt(session_transcript_srt(one), cues)) return fmt::format("output {}'s export: {}", k, *broken);
        if (auto broken = check_output_cues(plans[k], cues, mark, stored_said, stored_put)) {
            return fmt::format("output {} ({}): {}", k, plans[k].language, *broken);
        }
    }
    std::filesystem::remove_all(folder, ignored);
    return std::nullopt;
}

}  // namespace orvane::venue_walk
