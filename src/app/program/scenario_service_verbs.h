#pragma once

namespace orlune::program {

class ScenarioRunner;

// service NAME fails|works: platform services whose failures the program handles.
void addServiceVerbs(ScenarioRunner& runner);

}  // namespace orlune::program
