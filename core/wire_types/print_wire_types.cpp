// Writes the page's side of the timeline and recording documents, of
// their edits and of the project requests, ui/src/host/wire_types.ts, from the records' declarations
// (wire_types.h prints them).
//
//   tarnwick-wire-types             prints the TypeScript
//   tarnwick-wire-types --write F   writes it to F
//   tarnwick-wire-types --check F   fails, naming the first differing line,
//                                   unless F holds exactly that text

#include "checked_text.h"
#include "recording/recording.h"
#include "recording/recording_op.h"
#include "timeline/timeline.h"
#include "timeline/timeline_op.h"
#include "wire/project_request.h"
#include "wire_types.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tarnwick;
using namespace tarnwick::wire_types;

// The file's text, or what keeps the page from reading a declaration.
struct Written {
    std::string text;
    std::vector<std::string> problems;
};

Written wire_types_text()
{
    std::ostringstream out;
    out << "// Written by tarnwick-wire-types from the records' declarations (their\n"
           "// fields() in core/src/timeline, core/src/recording and core/src/wire):\n"
           "// the page's decoders of the timeline and recording documents, and the\n"
           "// edits and requests it sends. CTest's core_wire_types fails when this\n"
           "// file differs. After changing a declaration:\n"
           "//   build/core/tarnwick-wire-types --write ui/src/host/wire_types.ts\n\n";
    Decoders decoders;
    decoders.add<Timeline>();
    decoders.add<Recording>();
    out << "import { type Decoder";
    for (auto const& name : decoders.imports())
        out << ", " << name;
    out << " } from './decode';\n";
    out << "import type { Base64Bytes, PlainText } from './json_text';\n\n";
    out << "export type Of<D> = D extends Decoder<infer T> ? T : never;\n";
    out << "export type Maybe<T> = T | null;\n\n";
    out << "export const no = (): boolean => false;\n";
    out << "export const empty = <T>(): T[] => [];\n";
    out << "export const blank = (): string => '';\n\n";
    out << decoders.text();
    out << family_type<TimelineOp::Kind>("TimelineOp", "op") << "\n";
    out << family_type<RecordingOp>("RecordingOp", "op") << "\n";
    out << "/** Each request kind with its fields. */\n";
    out << tagged_fields<ProjectRequest::Kind>("RequestFields");
    return { out.str(), decoders.problems() };
}

}

int main(int argc, char** argv)
{
    auto const written = wire_types_text();
    for (auto const& problem : written.problems)
        std::cerr << problem << "\n";
    if (!written.problems.empty())
        return 1;
    return tarnwick::checked_text::run(written.text, "tarnwick-wire-types", "the records' declarations", argc, argv);
}
