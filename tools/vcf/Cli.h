// The vcf2orvanta command line, callable in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vcfimport {

std::string HelpText();

// args without the program name. Exit status as genepop2orvanta's: 0, 1 refused, 2 usage.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vcfimport
