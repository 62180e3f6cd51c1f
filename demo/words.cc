/*
 * Holds the vocabulary as fixed arrays private to this file and publishes each one as a read-only
 * span. The arrays live as long as the program, so the spans and the text views in them stay valid
 * without anyone owning or copying them. An entry is known only by its position: inserting,
 * removing or reordering entries changes what a given index yields. Some tables hold bare words,
 * some sentence parts and some whole sentences, so the code that joins them has to supply
 * different spaces, capitals and full stops for each.
 */
#include "demo/words.h"

#include <string_view>

namespace demo::words {

namespace {

// Each entry is one capitalised word without spaces, so search_words makes exactly one search word
// of it. With the 50 nouns, these 50 adjectives allow 50 x 50 = 2500 pairs.
constexpr std::string_view kAdjectives[] = {
    "Silent", "Crimson",   "Hollow",     "Velvet",    "Copper",    "Distant", "Paper",   "Glass",   "Electric",
    "Quiet",  "Wandering", "Midnight",   "Golden",    "Frozen",    "Last",    "Hidden",  "Burning", "Northern",
    "Salt",   "Iron",      "Amber",      "Restless",  "Borrowed",  "Lucky",   "Tangled", "Patient", "Crooked",
    "Gentle", "Stolen",    "Weightless", "Painted",   "Sleepless", "Hungry",  "Brave",   "Humble",  "Secret",
    "Violet", "Drowned",   "Cobalt",     "Mirrored",  "Tender",    "Wild",    "Second",  "Eastern", "Lonesome",
    "Sunken", "Vanishing", "Winter",     "Clockwork", "Bright",
};

constexpr std::string_view kNouns[] = {
    "Harbor",   "Orchard",    "Lighthouse",  "Meridian",    "Atlas",     "Tide",      "Canyon",    "Compass",
    "Garden",   "Signal",     "Archive",     "Comet",       "Orchestra", "Ferry",     "Kingdom",   "Circuit",
    "Marigold", "Ledger",     "Lantern",     "Observatory", "Carousel",  "Avalanche", "Threshold", "Monsoon",
    "Parade",   "Labyrinth",  "Reservoir",   "Telegram",    "Sparrow",   "Quarry",    "Horizon",   "Overture",
    "Pendulum", "Greenhouse", "Embassy",     "Foundry",     "Satellite", "Caravan",   "Hourglass", "Estuary",
    "Vineyard", "Ballroom",   "Switchboard", "Aviary",      "Outpost",   "Riddle",    "Locksmith", "Cartographer",
    "Heron",    "Tramline",
};

// Plurals are spelled out because adding an "s" does not fit them all, as "Foxes" shows. Several
// share a stem with kNouns: a search for "lantern" finds a name with "Lanterns" at rank 1 only,
// while one with "Lantern" reaches 2 or more.
constexpr std::string_view kPluralNouns[] = {
    "Tides",     "Keepers", "Lanterns", "Strangers", "Echoes",  "Orchards", "Thieves",   "Sparrows",
    "Engines",   "Winters", "Promises", "Mapmakers", "Bridges", "Ghosts",   "Neighbors", "Rivals",
    "Wanderers", "Clocks",  "Islands",  "Tenants",   "Signals", "Voyagers", "Dreamers",  "Saints",
    "Outsiders", "Giants",  "Riddles",  "Kites",     "Foxes",   "Heirs",
};

// Some places are two words, which the search matches separately and in either order. Spelling
// counts: "harbor" does not find "Lark Harbour", because "harbour" does not begin with it.
constexpr std::string_view kPlaces[] = {
    "Quillhaven",  "Marrowgate",    "Tessaly Point", "Dunmere",        "Corvale",       "Brightwater Sound",
    "Ashcombe",    "Pelligrew",     "Varnholt",      "Lowenmark",      "Saltmarsh Row", "Orrin Falls",
    "Kestrel Bay", "Hollin Cross",  "Vey Lantern",   "Auremont",       "Gallowmere",    "Thistledown",
    "Emberly",     "Norwick Reach", "Silvan Hollow", "Castellan Isle", "Redfen",        "Wyndholm",
    "Port Aubrey", "Calder Ridge",  "Fennimore",     "Lark Harbour",   "Mossbridge",    "Tamsin Vale",
};

// Émile, Joaquín and Valérie carry accents in UTF-8 and so exercise the folding in search_words.
// The query "ÉMILE" finds Émile, but "emile" does not, since folding changes case and keeps the
// accent.
constexpr std::string_view kFirstNames[] = {
    "Ada",    "Bram",    "Celia",   "Dario",  "Elsie", "Felix",   "Greta",    "Hugo",     "Ines",   "Jonas",
    "Kaia",   "Leander", "Maren",   "Nico",   "Odile", "Pavel",   "Quinn",    "Rosalind", "Silas",  "Tova",
    "Ulric",  "Vera",    "Wendell", "Ximena", "Yusuf", "Zelda",   "Amara",    "Benedikt", "Clio",   "Desmond",
    "Esme",   "Florian", "Gwen",    "Hamish", "Ilse",  "Jasper",  "Kirsi",    "Lucian",   "Mira",   "Nell",
    "Orla",   "Piers",   "Renata",  "Soren",  "Thea",  "Umberto", "Vivian",   "Wren",     "Yara",   "Zeno",
    "Anouk",  "Bastian", "Cosima",  "Dagny",  "Émile", "Fenna",   "Gideon",   "Hester",   "Idris",  "Joaquín",
    "Katrin", "Linnea",  "Malik",   "Noor",   "Oskar", "Petra",   "Rafferty", "Saoirse",  "Tobias", "Valérie",
};

// No head is the beginning of another, so the 30 heads and 20 tails give 600 different surnames.
// Keep that in mind when adding one.
constexpr std::string_view kSurnameHeads[] = {
    "Hal",   "Mer", "Ash",  "Brook", "Cal",   "Dun", "Ever", "Fair", "Gold",  "Hart",
    "Ivor",  "Kel", "Lind", "Marl",  "North", "Oak", "Pem",  "Quar", "Raven", "Stan",
    "Thorn", "Upp", "Vell", "Whit",  "Yar",   "Bel", "Cor",  "Dray", "Fen",   "Grey",
};

// Tails are lower case because they follow a head directly, with no space or hyphen.
constexpr std::string_view kSurnameTails[] = {
    "worth", "ridge", "combe", "ley",  "more",  "ford",  "stead", "wick", "brook", "holt",
    "mere",  "ton",   "ville", "gard", "croft", "hurst", "wood",  "shaw", "by",    "lowe",
};

// The article is part of the entry, since "a" or "an" depends on the word after it. Entries start
// in lower case and need a capital when they open a sentence.
constexpr std::string_view kProfessions[] = {
    "a retired ferry pilot",
    "a night-shift nurse",
    "a disgraced clockmaker",
    "a junior archivist",
    "a travelling piano tuner",
    "a reluctant lighthouse keeper",
    "a small-town weather presenter",
    "an out-of-work stunt double",
    "a meticulous bank auditor",
    "a teenage radio enthusiast",
    "a widowed beekeeper",
    "a former chess prodigy",
    "a ship's cook",
    "a rookie park ranger",
    "an exhausted wedding planner",
    "a gifted forger",
    "a stubborn mountain guide",
    "a museum night guard",
    "a café owner with debts",
    "a retired astronaut",
};

// Each entry is a predicate for a singular subject, without a full stop: "a ship's cook" + " " +
// "finds a locked room in a house with no doors". Together with the 20 professions and 12 turns,
// these 16 quests allow 20 x 16 x 12 = 3840 plots.
constexpr std::string_view kQuests[] = {
    "finds a map that redraws itself every night",
    "inherits a house that is slowly sinking into the sea",
    "receives letters postmarked ten years in the future",
    "agrees to drive a stranger's parrot across the continent",
    "discovers that the town clock controls the weather",
    "is hired to find a singer who vanished mid-song",
    "wakes up as the only person who remembers the old bridge",
    "takes over a failing circus one week before the final show",
    "stumbles on a radio station that broadcasts tomorrow's news",
    "must return a borrowed violin to a family that does not exist",
    "follows a trail of paper birds through the old quarter",
    "is asked to babysit the heir to a tiny kingdom",
    "tries to win back a lost bakery in a neighbourhood contest",
    "becomes the unlikely witness to a very polite robbery",
    "sets out to photograph the last wild comet of the century",
    "finds a locked room in a house with no doors",
};

// Whole sentences with their own capital and full stop. None depends on a particular quest, so any
// of them can follow any plot opening after a space.
constexpr std::string_view kTurns[] = {
    "Nobody in the family is telling the whole truth.",
    "The clock is ticking, and the neighbours are starting to notice.",
    "An old rival returns with a very different plan.",
    "Every answer opens two more questions.",
    "What begins as a favour turns into the adventure of a lifetime.",
    "The harder they look, the stranger the town becomes.",
    "Three days, one car and no working map.",
    "Friendship, it turns out, is the hardest puzzle of all.",
    "Somebody is rewriting the past one page at a time.",
    "The storm of the decade is due on Friday.",
    "Help arrives from the least likely corner.",
    "Not every secret wants to be found.",
};

// Some taglines are two sentences, so cutting at the first full stop would lose half of them.
constexpr std::string_view kTaglines[] = {
    "Some doors only open once.",
    "Every map ends somewhere.",
    "The tide always comes back.",
    "Nobody leaves the harbor unchanged.",
    "Listen closely. The town is talking.",
    "Ordinary people. Extraordinary week.",
    "The truth keeps its own time.",
    "One summer. No rules.",
    "Home is further than it looks.",
    "Trust the compass, not the road.",
    "It started with a letter.",
    "Keep the lights on.",
    "Everything is borrowed. Even time.",
    "Never bet against a stubborn heart.",
    "The quiet ones remember everything.",
};

// The filled entries end in a space so that a name can follow directly: "Captain " + "Ada", or ""
// + "Ada" with no stray gap. The repeated empty entries act as weights: an even draw leaves out
// the rank in 4 of 13 cases.
constexpr std::string_view kCharacterRanks[] = {
    "", "", "", "", "Captain ", "Dr. ", "Inspector ", "Aunt ", "Professor ", "Old ", "Young ", "Mayor ", "Sister ",
};

constexpr std::string_view kGenres[] = {
    "Drama", "Comedy", "Thriller",  "Sci-Fi",      "Adventure", "Romance", "Mystery", "Fantasy",
    "Crime", "Family", "Animation", "Documentary", "Horror",    "History", "Music",   "Western",
};

// Not parallel to kLanguages: position 4 gives Germany and German, but position 5 gives Ireland
// and Spanish, and this list is longer by four.
constexpr std::string_view kCountries[] = {
    "United States", "United Kingdom", "Canada",    "France",      "Germany", "Ireland",
    "Norway",        "Spain",          "Australia", "New Zealand", "Italy",   "Denmark",
};

// "English" is repeated as a weight, so an even draw picks it in 3 of 8 cases. Removing the
// repeats would change the mix.
constexpr std::string_view kLanguages[] = {
    "English", "English", "English", "French", "German", "Spanish", "Norwegian", "Italian",
};

// Film ratings and television ratings share this list; the "TV-" ones are the last two, at
// positions 5 and 6.
constexpr std::string_view kCertificates[] = {"G", "PG", "PG-13", "R", "Not Rated", "TV-14", "TV-MA"};

constexpr std::string_view kProviders[] = {
    "Lumen Stream", "Harborline", "Pocket Cinema", "Northlight Play",
    "Reelhouse",    "Cobalt TV",  "Marquee Now",   "Tidewater+",
};

// Complete episode titles, some of several words. There are 30, so a longer run of episodes has to
// repeat some.
constexpr std::string_view kEpisodeWords[] = {
    "Arrival",    "Low Tide",       "The Visitor", "Paper Trail",  "Crossing",    "Homecoming",
    "Static",     "The Long Night", "Inventory",   "Open Water",   "Fault Lines", "Small Hours",
    "The Ledger", "Second Chances", "Ashes",       "Daybreak",     "The Parade",  "Aftershock",
    "Quiet Room", "Signal Fire",    "Old Friends", "Relay",        "The Vault",   "Northbound",
    "Masquerade", "Undertow",       "Last Orders", "The Audition", "Driftwood",   "Closing Time",
};

// Whole sentences, unlike the biography entries below, so nothing has to be added around them.
constexpr std::string_view kSeasonMoods[] = {
    "New arrivals shake up the town and old alliances crack.",
    "A winter of storms forces everyone to choose a side.",
    "The mystery of the missing ledger finally comes to light.",
    "Friendships are tested when the festival comes to town.",
    "A fresh start turns complicated very quickly.",
    "Everything they built is put on the line.",
};

// Predicates without subject or full stop, to be put after a person's name. They avoid "his" and
// "her", so each fits any person.
constexpr std::string_view kBioTraits[] = {
    "started out in a travelling theatre company",
    "trained as a marine biologist before turning to the screen",
    "spent a decade writing radio plays",
    "is known for long, unbroken takes and patient storytelling",
    "grew up above a cinema run by the family",
    "began as a stand-up comedian in harbour pubs",
    "studied architecture and still sketches every set",
    "was a competitive rower before a first audition",
};

constexpr std::string_view kAwardNames[] = {"Lantern Award", "Golden Compass", "Silver Heron", "Meridian Prize"};

constexpr std::string_view kCollectionWords[] = {"Saga", "Chronicles", "Trilogy", "Collection", "Cycle"};

// The length is deduced from the array, so a table can grow without a count to update. An array
// cannot have length zero, so no list is empty and a remainder by its size never divides by zero.
template <std::size_t N>
constexpr List list(const std::string_view (&items)[N]) {
  return List(items, N);
}

}  // namespace

// A const at namespace scope is private to its file by default; the extern declarations in the
// header make these lists visible elsewhere. Their values are constant expressions, set before any
// start-up code runs, so globals in other files can already read them.
const List adjectives = list(kAdjectives);
const List nouns = list(kNouns);
const List plural_nouns = list(kPluralNouns);
const List places = list(kPlaces);
const List first_names = list(kFirstNames);
const List surname_heads = list(kSurnameHeads);
const List surname_tails = list(kSurnameTails);
const List professions = list(kProfessions);
const List quests = list(kQuests);
const List turns = list(kTurns);
const List taglines = list(kTaglines);
const List character_ranks = list(kCharacterRanks);
const List genres = list(kGenres);
const List countries = list(kCountries);
const List languages = list(kLanguages);
const List ratings_certificates = list(kCertificates);
const List providers = list(kProviders);
const List episode_words = list(kEpisodeWords);
const List season_moods = list(kSeasonMoods);
const List bio_traits = list(kBioTraits);
const List award_names = list(kAwardNames);
const List collection_words = list(kCollectionWords);

}  // namespace demo::words
