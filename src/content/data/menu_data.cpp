/*
 * Turns the garage JSON text into GarageData, section by section, inside one callback given to
 * read_table. The indexed loops stop once a node reports a failure, and entries are labelled with
 * their list and position, such as cars[3], for use in messages. The order matters for the
 * colours, which must be read before the option prices because their number sets how many prices
 * are needed.
 */
#include "content/data/menu_data.hpp"

#include "engine/data/table.hpp"


namespace content {

namespace {

using plat::data::Node;

std::string at(const char* list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

// Each kind must have exactly five items, labelled like outfit.helmets[2]. An item without a valid
// colour pair keeps its default colours.
void read_outfit(const Node& outfit, const char* kind, std::vector<OutfitItem>& out) {
  const auto items = outfit.list(kind, 5, 5);
  for (std::size_t i = 0; i < items.size() && items[i].ok(); ++i) {
    const Node e = items[i].as_entry(std::string("outfit.") + at(kind, i));
    OutfitItem item;
    item.name = e.required_text("name");
    const auto colours = e.list("colors", 2, 2);
    if (colours.size() == 2) {
      item.a = colours[0].colour();
      item.b = colours[1].colour();
    }
    item.pattern = e.text("pattern", "plain");
    // The default above covers a missing pattern; this covers one given as an empty string.
    if (item.pattern.empty()) item.pattern = "plain";
    out.push_back(item);
  }
}

}  // namespace

bool parse_garage_data(std::string_view json_text, std::string_view file, GarageData& out, std::string& error) {
  return plat::data::read_table(json_text, file, out, error, [](const Node& j, GarageData& d) {
    if (!j.is_object()) j.fail("expected an object");
    const Node format = j["format"], version = j["version"];
    // The order of the tests matters: text() and number() are reached only once the node is known
    // to have the right type.
    if (j.ok() && (!format.is_text() || format.text() != "slipangle-garage" || !version.is_number() ||
                   version.number(0, 1e9) != 1)) {
      j.fail("not a version 1 garage table (format \"slipangle-garage\")");
    }

    const auto cars = j.list("cars", 1, 200);
    for (std::size_t i = 0; i < cars.size() && j.ok(); ++i) {
      const Node e = cars[i].as_entry(at("cars", i));
      GarageCar c;
      c.name = e.required_text("name");
      c.price = static_cast<int>(e["price"].whole(0, 100000000));
      if (e.has("paint")) c.paint = e["paint"].colour();
      c.about = e.text("about", "");
      if (e.has("stats")) {
        const Node s = e["stats"];
        c.speed = s.whole("speed", 0, 10, 5);
        c.acceleration = s.whole("acceleration", 0, 10, 5);
        c.handling = s.whole("handling", 0, 10, 5);
        c.drift = s.whole("drift", 0, 10, 5);
      }
      d.cars.push_back(c);
    }
    // A non-empty d.cars also guarantees that cars[0] exists for the message.
    if (j.ok() && !d.cars.empty() && d.cars[0].price != 0)
      cars[0].as_entry("cars[0]").fail_at("price",
                                          "the first car is the player's own from the start; its price must be 0");

    const auto colors = j.list("colors", 10, 64);
    for (std::size_t i = 0; i < colors.size() && j.ok(); ++i) {
      const Node e = colors[i].as_entry(at("colors", i));
      d.colors.push_back({e.required_text("name"), e["rgb"].colour()});
    }

    // At least one price per colour: with 12 colours, 12 to 64 prices are accepted.
    const auto prices = j.list("option_prices", d.colors.size(), 64);
    for (std::size_t i = 0; i < prices.size() && j.ok(); ++i)
      d.option_prices.push_back(static_cast<int>(prices[i].whole(0, 100000000)));

    const auto wheels = j.list("wheels", 4, 64);
    for (std::size_t i = 0; i < wheels.size() && j.ok(); ++i) {
      const Node e = wheels[i].as_entry(at("wheels", i));
      GarageWheel w;
      w.name = e.required_text("name");
      w.camber = static_cast<float>(e["camber"].number(-45, 45));
      w.price = e.whole("price", 0, 100000000, 0);
      d.wheels.push_back(w);
    }

    const Node o = j["outfit"];
    if (j.ok() && !o.is_object()) o.fail("expected an object");
    if (j.ok()) {
      d.outfit_price = o.whole("price", 0, 100000000, d.outfit_price);
      read_outfit(o, "helmets", d.helmets);
      read_outfit(o, "jerseys", d.jerseys);
      read_outfit(o, "gloves", d.gloves);
    }

    const auto daily = j.list("daily", 15, 15);
    for (std::size_t i = 0; i < daily.size() && j.ok(); ++i) {
      const Node e = daily[i].as_entry(at("daily", i));
      DailyTile t;
      const bool s = e.has("silver"), g = e.has("gold");
      // Equal flags mean that both or neither were given, and both cases are refused. Past this
      // point exactly one is set, so s alone picks the key to read.
      if (s == g) {
        e.fail("must pay either silver or gold");
        break;
      }
      t.silver = s;
      t.amount = static_cast<int>(e[s ? "silver" : "gold"].whole(1, 1000000));
      d.daily.push_back(t);
    }

    for (const Node& page : j.list("map_pages", 1, 100)) d.map_pages.push_back(page.text());

    const auto spots = j.list("quickplay", 1, 32);
    for (std::size_t i = 0; i < spots.size() && j.ok(); ++i) {
      const Node e = spots[i].as_entry(at("quickplay", i));
      QuickPlaySpot q;
      q.slot = static_cast<int>(e["slot"].whole(0, 99));
      q.scene = e.required_text("scene");
      q.timed = e.flag("timed", true);
      q.free_drive = e.flag("free_drive", false);
      // timed defaults to true, so an entry naming neither flag passes. One that sets timed to
      // false must also set free_drive to true.
      if (j.ok() && !q.timed && !q.free_drive) e.fail("offers neither timed nor free driving");
      d.quickplay.push_back(q);
    }
  });
}

}  // namespace content
