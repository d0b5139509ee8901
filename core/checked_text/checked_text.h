#pragma once

// The generated files kept in the tree, so that the front end's checks run
// without a configured build: a program makes the text and, through `run`,
//
//   PROGRAM             prints it
//   PROGRAM --write F   writes it to F
//   PROGRAM --check F   fails, naming the first differing line, unless F
//                       holds exactly that text
//
// answering the process's exit status (2 for a wrong command line).

#include <cstddef>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace tarnwick::checked_text {

// The 1-based number of the first line where the two differ.
inline std::size_t first_difference(std::string const& a, std::string const& b)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i) {
        if (a[i] == '\n')
            ++line;
    }
    return line;
}

// `subject` names what the text follows from in the message of a
// difference ("the page table").
inline int run(std::string const& text, std::string_view program, std::string_view subject, int argc, char** argv)
{
    if (argc == 1) {
        std::cout << text;
        return 0;
    }
    std::string_view const mode = argv[1];
    if (argc != 3 || (mode != "--write" && mode != "--check")) {
        std::cerr << "usage: " << program << " [--write FILE | --check FILE]\n";
        return 2;
    }
    if (mode == "--write") {
        std::ofstream file(argv[2], std::ios::binary);
        file << text;
        if (!file.flush()) {
            std::cerr << "could not write " << argv[2] << "\n";
            return 1;
        }
        return 0;
    }
    std::ifstream file(argv[2], std::ios::binary);
    if (!file.is_open()) {
        std::cerr << argv[2] << " is missing: write it with " << program << " --write " << argv[2] << "\n";
        return 1;
    }
    std::string const held((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (held != text) {
        std::cerr << argv[2] << " differs from " << subject << " from line " << first_difference(held, text)
                  << ": write it again with " << program << " --write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}

}
