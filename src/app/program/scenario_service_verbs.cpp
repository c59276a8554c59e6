/*
 * Registers the "service" action, which makes one platform service of the simulated desktop fail
 * or work again, and then prints that change so output expectations can see it.
 */
#include "app/program/scenario_service_verbs.h"

#include "app/program/scenario_runner.h"
#include "platform/sim/sim_desktop.h"

namespace orlune::program {

void addServiceVerbs(ScenarioRunner& r) {
  // service NAME fails ["MESSAGE"] | service NAME works
  r.addAction("service", [&r](const ScenarioLine& l) {
    expectArgCount(l, 2, 3);
    const std::string& name = l.args[0];
    const std::string& state = l.args[1];
    if (state != "fails" && state != "works") badLine("write: service NAME fails, or works");
    bool fails = state == "fails";
    // Only a failing login item takes a third word, its error message.
    if (l.args.size() == 3 && !(fails && name == "login-item"))
      badLine("only a failing login item takes a message");
    auto& desktop = r.desktop();
    if (name == "event-taps") {
      desktop.events.setTapCreationFails(fails);
    } else if (name == "power") {
      desktop.power.refuse = fails;
    } else if (name == "login-item") {
      std::optional<std::string> error;
      // Without a message, a default text is used. "works" leaves error empty, which clears both
      // register and unregister errors.
      if (fails) error = l.args.size() == 3 ? l.args[2] : "The operation couldn't be completed.";
      desktop.loginItem.registerError = error;
      desktop.loginItem.unregisterError = error;
    } else if (name == "threads") {
      desktop.threads.setThreadCreationFails(fails);
    } else {
      // An unknown service name is reported before anything is printed, and no desktop state has
      // changed.
      badLine("services that can fail: event-taps, power, login-item, threads");
    }
    r.emit("service " + name + (fails ? " fails" : " works"));
  });
}

}  // namespace orlune::program
