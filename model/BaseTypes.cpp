/*
 * Maps every base type id below BaseTypeCount to a display text, an item kind and a grid size. Ids
 * up to 0x168 take their text from a hand-written table, and each later id gets an "Unknown
 * (0xNNN)" text that is built at compile time. An id's kind comes from a sorted list of id runs,
 * which is searched from the start. buildItemSizeTables reads rows and columns from the ":RxC" end
 * of each text and falls back to 1x1. gameItemSizes keeps one such table with sizes read from the
 * texts, built on its first call.
 */
#include "BaseTypes.h"

#include <iterator>

namespace quillet {

namespace {

// Ids 0x000..0x168, written out so they can be compared with the players' list.
// The odd spacing, hex case and spelling are deliberate: the texts are shown as-is.
constexpr std::string_view KnownTexts[] = {
    "Hand Axe (0x00):3x1",
    "Axe (0x01):3x2",
    "Double Axe (0x02):3x2",
    "Military Pick (0x03):3x2",
    "War Axe (0x04):3x2",
    "Large Axe (0x05):3x2",
    "Broad Axe (0x06):3x2",
    "Battle Axe (0x07):3x2",
    "Great Axe (0x08):4x2",
    "Giant Axe (0x09):3x2",
    "Wand (0x0a):2x1",
    "Yew Wand (0x0b):2x1",
    "Bone Wand (0x0c):2x1",
    "Grim Wand (0x0d):2x1",
    "Club (0x0e):3x1",
    "Scepter (0x0f):3x1",
    "Grand Scepter (0x10):3x1",
    "War Scepter (0x11):3x2",
    "Spiked Club (0x12):3x1",
    "Mace (0x13):3x1",
    "Morning Star (0x14):3x1",
    "Flail (0x15):3x2",
    "War Hammer (0x16):3x2",
    "Maul (0x17):4x2",
    "Great Maul (0x18):3x2",
    "Short Sword (0x19):3x1",
    "Scimitar (0x1a):3x1",
    "Sabre (0x1b):3x1",
    "Falchion (0x1c):3x1",
    "Crystal Sword (0x1d):3x2",
    "Broad Sword (0x1e):3x2",
    "Long Sword (0x1f):3x2",
    "War Sword (0x20):3x1",
    "Two Handed Sword (0x21):4x1",
    "Claymore (0x22):4x1",
    "Giant Sword (0x23):4x1",
    "Bastard Sword (0x24):4x1",
    "Flamberge (0x25):4x2",
    "Great Sword (0x26):4x2",
    "Dagger (0x27):2x1",
    "Dirk (0x28):2x1",
    "Kris (0x29):3x1",
    "Blade (0x2A):3x1",
    "Throwing Knife (0x2B):2x1",
    "Throwing Axe (0x2C):2x1",
    "Balanced Knife (0x2D):2x1",
    "Balanced Axe (0x2E):3x2",
    "Javelin (0x2F):3x1",
    "Pilum (0x30):3x1",
    "Short Spear (0x31):3x1",
    "Glaive (0x32):4x1",
    "Throwing Spear (0x33):4x1",
    "Spear (0x34):4x2",
    "Trident (0x35):4x2",
    "Brandistock (0x36):4x2",
    "Spetum (0x37):4x2",
    "Pike (0x38):4x2",
    "Bardiche (0x39):4x2",
    "Voulge (0x3A):4x2",
    "Scythe (0x3B):4x2",
    "PoleAxe (0x3C):4x2",
    "Halberd (0x3D):4x2",
    "War Scythe (0x3E):4x2",
    "Short Staff (0x3F):3x1",
    "Long Staff (0x40):4x1",
    "Gnarled Staff (0x41):4x1",
    "Battle Staff (0x42):4x1",
    "War Staff (0x43):4x2",
    "Short Bow (0x44):3x2",
    "Hunter's Bow (0x45):3x2",
    "Long Bow (0x46):4x2",
    "Composite Bow (0x47):3x2",
    "Short Battle Bow (0x48):3x2",
    "Long Battle Bow (0x49):4x2",
    "Short War Bow (0x4a):3x2",
    "Long War Bow (0x4B):4x2",
    "Light Crossbow (0x4C):3x2",
    "Crossbow (0x4D):3x2",
    "Heavy Crossbow (0x4E):4x2",
    "Repeating Crossbow (0x4f):3x2",
    "Rancid Gas Potion (0x50):1x1",
    "Oil Potion (0x51):1x1",
    "Choking Gas Potion (0x52):1x1",
    "Exploding Potion (0x53):1x1",
    "Strangling Gas Potion (0x54):1x1",
    "Fulmination Potion (0x55):1x1",
    "Decoy Gidbinn (0x56):2x1",
    "The Gidbinn (0x57):2x1",
    "Wirt's Leg (0x58):3x1",
    "Horadric Malus (0x59):2x1",
    "Hell Forge Hammer (0x5A):3x2",
    "Horadric Staff (0x5B):4x1",
    "Shaft of the Horadric Staff (0x5C):3x1",
    "Hatchet (0x5D):3x1",
    "Cleaver (0x5E):3x2",
    "Twin Axe (0x5F):3x2",
    "Crowbill (0x60):3x2",
    "Naga (0x61):3x2",
    "Military Axe (0x62):3x2",
    "Bearded Axe (0x63):3x2",
    "Tabar (0x64):3x2",
    "Gothic Axe (0x65):4x2",
    "Ancient Axe (0x66):3x2",
    "Burnt Wand (0x67):2x1",
    "Petrified Wand (0x68):2x1",
    "Tomb Wand (0x69):2x1",
    "Grave Wand (0x6A):2x1",
    "Cudgel (0x6B):3x1",
    "Rune Scepter (0x6C):3x1",
    "Holy Water Sprinkler (0x6D):3x1",
    "Divine Scepter (0x6E):3x2",
    "Barbed Club (0x6F):3x1",
    "Flanged Mace (0x70):3x1",
    "Jagged Star (0x71):3x1",
    "Knout (0x72):3x2",
    "Battle Hammer (0x73):3x2",
    "War Club (0x74):4x2",
    "Martel de Fer (0x75):3x2",
    "Gladius (0x76):3x1",
    "Cutlass (0x77):3x1",
    "Shamshir (0x78):3x1",
    "Tulwar (0x79):3x1",
    "Dimensional Blade (0x7A):3x2",
    "Battle Sword (0x7B):3x2",
    "Rune Sword (0x7C):3x2",
    "Ancient Sword (0x7D):3x1",
    "Espandon (0x7E):4x1",
    "Dacian Falx (0x7F):4x1",
    "Tusk Sword (0x80):4x1",
    "Gothic Sword (0x81):4x1",
    "Zweihander (0x82):4x2",
    "Executioner Sword (0x83):4x2",
    "Poignard (0x84):2x1",
    "Rondel (0x85):2x1",
    "Cinquedeas (0x86):3x1",
    "Stilletto (0x87):3x1",
    "Battle Dart (0x88):2x1",
    "Fransisca (0x89):2x1",
    "War Dart (0x8A):2x1",
    "Hurlbat (0x8B):3x2",
    "War Javelin (0x8C):3x1",
    "Great Pilum (0x8D):3x1",
    "Simbilan (0x8E):3x1",
    "Spiculum (0x8F):4x1",
    "Harpoon (0x90):4x1",
    "War Spear (0x91):4x2",
    "Fuscina (0x92):4x2",
    "War Fork (0x93):4x2",
    "Yari (0x94):4x2",
    "Lance (0x95):4x2",
    "Lochaber Axe (0x96):4x2",
    "Bill (0x97):4x2",
    "Battle Scythe (0x98):4x2",
    "Partizan (0x99):4x2",
    "Bec-De-Corbin (0x9A):4x2",
    "Grim Scythe (0x9B):4x2",
    "IO Staff (0x9C):3x1",
    "Quarter Staff (0x9D):4x1",
    "Cedar Staff (0x9E):4x1",
    "Gothic Staff (0x9F):4x1",
    "Rune Staff (0xA0):4x2",
    "Edge Bow (0xA1):3x2",
    "Razor Bow (0xA2):3x2",
    "Cedar Bow (0xA3):4x2",
    "Double Bow (0xA4):3x2",
    "Short Siege Bow (0xA5):3x2",
    "Large Siege Bow (0xA6):4x2",
    "Rune Bow (0xA7):3x2",
    "Gothic Bow (0xA8):4x2",
    "Arbelest (0xA9):3x2",
    "Siege Crossbow (0xAA):3x2",
    "Ballista (0xAB):3x2",
    "Chu-Ko-Nu (0xAC):3x2",
    "Khalim's Flail (0xAD):3x2",
    "Khalim's Will (0xAE):3x2",
    "Cap (0xAF):2x2",
    "Skull Cap (0xB0):2x2",
    "Helm (0xB1):2x2",
    "Full Helm (0xB2):2x2",
    "Great Helm (0xB3):2x2",
    "Crown (0xb4):2x2",
    "Mask (0xB5):2x2",
    "Quilted Armor (0xB6):3x2",
    "Leather Armor (0xB7):3x2",
    "Hard Leather Armor (0xB8):3x2",
    "Studded Leather (0xB9):3x2",
    "Ring Mail (0xBA):3x2",
    "Scale Mail (0xBB):3x2",
    "Chain Mail (0xBC):3x2",
    "Breast Plate (0xBD):3x2",
    "Splint Mail (0xBE):3x2",
    "Plate Mail (0xBF):3x2",
    "Field Plate (0xC0):3x2",
    "Gothic Plate (0xC1):3x2",
    "Full Plate Mail (0xC2):3x2",
    "Ancient Armor(0xC3):3x2",
    "Light Plate (0xC4):3x2",
    "Buckler (0xC5):2x2",
    "Small Shield (0xC6):2x2",
    "Large Shield (0xC7):3x2",
    "Kite Shield (0xC8):3x2",
    "Tower Shield (0xC9):3x2",
    "Gothic Shield (0xCA):4x2",
    "Leather Gloves (0xCB):2x2",
    "Heavy Gloves (0xCC):2x2",
    "Chain Gloves (0xCD):2x2",
    "Light Guantlets (0xCE):2x2",
    "Guantlets (0xCF):2x2",
    "Boots (0xD0):2x2",
    "Heavy Boots (0xD1):2x2",
    "Chain Boots (0xD2):2x2",
    "Light Plated Boots (0xD3):2x2",
    "Greaves (0xD4):2x2",
    "Sash (0xD5):1x2",
    "Light Belt (0xD6):1x2",
    "Belt (0xD7):1x2",
    "Heavy Belt (0xD8):1x2",
    "Plated Belt (0xD9):1x2",
    "Bone Helm (0xDA):2x2",
    "Bone Shield (0xDB):3x2",
    "Spiked Shield (0xDC):3x2",
    "War Hat (0xDD):2x2",
    "Sallet (0xDE):2x2",
    "Casque (0xDF):2x2",
    "Basinet (0xE0):2x2",
    "Winged Helm (0xE1):2x2",
    "Grand Crown (0xE2):2x2",
    "Death Mask (0xE3):2x2",
    "Ghost Armor (0xE4):3x2",
    "SerpentSkin Armor (0xE5):3x2",
    "DemonHide Armor (0xE6):3x2",
    "Trellissed Armor (0xE7):3x2",
    "Linked Mail (0xE8):3x2",
    "Tigulated Mail (0xE9):3x2",
    "Mesh Armor(0xEA):3x2",
    "Cuirass (0xEB):3x2",
    "Russet Armor (0xEC):3x2",
    "Templar Coat (0xED):3x2",
    "Sharktooth Armor (0xEE):3x2",
    "Emossed Plate (0xEF):3x2",
    "Chaos Armor (0xF0):3x2",
    "Ornate Plate (0xF1):3x2",
    "Mage Plate (0xF2):3x2",
    "Defender (0xF3):2x2",
    "Round Shield (0xF4):2x2",
    "Scutum (0xF5):3x2",
    "Dragon Shield (0xF6):3x2",
    "Pavise (0xF7):3x2",
    "Ancient Shield (0xF8):4x2",
    "Demonhide Gloves (0xF9):2x2",
    "Sharkskin Gloves (0xFA):2x2",
    "Heavy Bracers (0xFB):2x2",
    "Battle Guantlets (0xFC):2x2",
    "War Guantlets (0xFD):2x2",
    "Demonhide boots (0xfe):2x2",
    "Sharkskin boots (0xFF):2x2",
    "Mesh Boots (0x100):2x2",
    "Battle Boots (0x101):2x2",
    "War Boots (0x102):2x2",
    "Demonhide Sash (0x103):1x2",
    "Sharkskin Belt (0x104):1x2",
    "Mesh Belt (0x105):1x2",
    "Battle Belt (0x106):1x2",
    "War Belt (0x107):1x2",
    "Grim Helm (0x108):2x2",
    "Grim Shield (0x109):3x2",
    "Barbed Shield (0x10A):3x2",
    "Elixir of Mana (0x10B):1x1",
    "\"Not translated\" (0x10C):1x1",
    "\"Not translated\" (0x10D):1x1",
    "\"Not translated\" (0x10E):1x1",
    "\"Not translated\" (0x10F):1x1",
    "Stamina potion (0x110):1x1",
    "Antidote potion (0x111):1x1",
    "Rejuvenation potion (0x112):1x1",
    "Full Rejuvenation potion (0x113):1x1",
    "Thawing potion (0x114):1x1",
    "Tomb of Town Portal (0x115):2x1",
    "Tomb of Identify (0x116):2x1",
    "Amulet (0x117):1x1",
    "Top of the Horadric Staff (0x118):1x1",
    "Ring (0x119):1x1",
    "Gold (0x11A):1x1",
    "Scroll of Inufus (0x11B):2x2",
    "Key to the Cairn Stones (0x11C):2x2",
    "Arrows (0x11D):3x1",
    "Torch (0x11E):2x1",
    "Bolts (0x11f):3x1",
    "Scroll of Town Portal (0x120):1x1",
    "Scroll of Identify (0x121):1x1",
    "Skeleton HRT (0x122):1x1",
    "Skeleton BRZ (0x123):1x1",
    "Skeleton Jaw (0x124):1x1",
    "Skeleton HRN (0x125):1x1",
    "Skeleton TAL (0x126):1x1",
    "Skeleton FLG (0x127):1x1",
    "Skeleton FNG (0x128):1x1",
    "Skeleton QLL (0x129):1x1",
    "Skeleton SOL (0x12A):1x1",
    "Skeleton SCZ (0x12B):1x1",
    "Skeleton SPE (0x12C):1x1",
    "Key (0x12D):1x1",
    "The Black Tower Key (0x12E):2x1",
    "Potion of Life (0x12F):1x1",
    "A Jade Figurine (0x130):2x1",
    "The Golden Bird (0x131):2x1",
    "Lam Esen's Tome (0x132):2x2",
    "Unknown (0x133)",
    "Horadric Cube (0x134):2x2",
    "Horadric Scroll (0x135):2x2",
    "Mephisto's Soulstone (0x136):1x1",
    "Book of Skill (0x137):2x2",
    "Khalim's Eye (0x138):1x1",
    "Khalim's Heart (0x139):1x1",
    "Khalim's Brain (0x13A):1x1",
    "Ear (0x13B):1x1",
    "Chipped Amethyst (0x13C):1x1",
    "Flawed Amethyst (0x13D):1x1",
    "Amethyst (0x13E):1x1",
    "Flawless Amethyst (0x13F):1x1",
    "Perfect Amethyst (0x140):1x1",
    "Chipped Topaz (0x141):1x1",
    "Flawed Topaz (0x142):1x1",
    "Topaz (0x143):1x1",
    "Flawless Topaz (0x144):1x1",
    "Perfect Topaz (0x145):1x1",
    "Chipped Saphirre (0x146):1x1",
    "Flawed Saphirre (0x147):1x1",
    "Saphirre (0x148):1x1",
    "Flawless Saphirre (0x149):1x1",
    "Perfect Saphirre (0x14a):1x1",
    "Chipped Emerald (0x14B):1x1",
    "Flawed Emerald (0x14C):1x1",
    "Emerald (0x14D):1x1",
    "Flawless Emerald(0x14E):1x1",
    "Perfect Emerald (0x14F):1x1",
    "Chipped Ruby (0x150):1x1",
    "Flawed Ruby (0x151):1x1",
    "Ruby (0x152):1x1",
    "Flawless Ruby (0x153):1x1",
    "Perfect Ruby (0x154):1x1",
    "Chipped Diamond (0x155):1x1",
    "Flawed Diamond (0x156):1x1",
    "Diamond (0x157):1x1",
    "Flawless Diamond (0x158):1x1",
    "Perfect Diamond (0x159):1x1",
    "Minor Healing Potion (0x15A):1x1",
    "Light Healing Potion (0x15B):1x1",
    "Healing Potion (0x15C):1x1",
    "Greater Healing Potion (0x15D):1x1",
    "Super Healing Potion (0x15E):1x1",
    "Minor Mana Potion (0x15F):1x1",
    "Light Mana Potion (0x160):1x1",
    "Mana Potion (0x161):1x1",
    "Greater Mana Potion (0x162):1x1",
    "Super Mana Potion (0x163):1x1",
    "Chipped Skull (0x164):1x1",
    "Flawed Skull (0x165):1x1",
    "Skull (0x166):1x1",
    "Flawless Skull (0x167):1x1",
    "Perfect Skull (0x168):1x1",
};

// The position of each text in KnownTexts is its id, so the first id without a text is the table's
// length.
constexpr std::size_t FirstUnknownId = std::size(KnownTexts);
// Pins the table at 0x169 entries, so adding or dropping a line stops the build instead of quietly
// moving every later id onto the wrong text.
static_assert(FirstUnknownId == 0x169);

// The sample is only used for its length: 11 prefix characters, 3 hex digits and ')' make 15. The
// generated texts have no terminating zero, so every view of them must carry this size.
constexpr std::size_t UnknownTextLength = sizeof("Unknown (0x1FF)") - 1;
// The number of ids from 0x169 up to BaseTypeCount, each of which gets a generated text.
constexpr std::size_t UnknownCount = BaseTypeCount - FirstUnknownId;

// The trailing ids all read "Unknown (0xNNN)"; generated at compile time so the
// views below point into storage that lives for the whole program.
using UnknownText = std::array<char, UnknownTextLength>;

// Builds one fixed-length text per id. For id 0x169 the three digits are (0x169 >> 8) & 0xF = 1,
// (0x169 >> 4) & 0xF = 6 and 0x169 & 0xF = 9, which gives "Unknown (0x169)". Only three hex digits
// are written, so ids above 0xFFF would lose their high digits.
constexpr std::array<UnknownText, UnknownCount> makeUnknownTexts()
{
    constexpr std::string_view prefix = "Unknown (0x";
    constexpr char hexDigits[] = "0123456789ABCDEF";
    std::array<UnknownText, UnknownCount> result{};
    for (std::size_t i = 0; i < UnknownCount; ++i) {
        const std::size_t id = FirstUnknownId + i;
        UnknownText& text = result[i];
        // pos ends at 15, which is exactly UnknownTextLength, so every character of each text is
        // written and none is written past the end.
        std::size_t pos = 0;
        for (char c : prefix)
            text[pos++] = c;
        // Digits come from an uppercase table, so generated texts always use uppercase hex, unlike
        // the mixed case of some hand-written entries.
        text[pos++] = hexDigits[(id >> 8) & 0xF];
        text[pos++] = hexDigits[(id >> 4) & 0xF];
        text[pos++] = hexDigits[id & 0xF];
        text[pos++] = ')';
    }
    return result;
}

// Evaluated at compile time into static storage, so the string_views that baseTypeTexts hands out
// stay valid for the whole run.
constexpr std::array<UnknownText, UnknownCount> UnknownTexts = makeUnknownTexts();

// Kinds by runs of ids: the table keeps each family together (weapons, then
// their exceptional versions, helms, armours, shields, ...), with the quest
// pieces and odd items scattered between. Each run starts at its first id and
// lasts to the next run's.
struct KindRun {
    // The lowest id in the run. The run reaches up to, but not including, the next entry's first.
    unsigned first;
    ItemKind kind;
};

// Must ascend strictly from 0, which runsAscend checks at compile time. The last run starts at
// FirstUnknownId, so every generated Unknown id is Other. As an example, 0x058 falls in the Weapon
// run and 0x059 begins a Quest run.
constexpr KindRun KindRuns[] = {
    {0x000, ItemKind::Weapon},
    // Thrown flasks: fought with, but a potion to look at.
    {0x050, ItemKind::Potion},
    {0x056, ItemKind::Quest},  // the Gidbinn and its decoy
    {0x058, ItemKind::Weapon}, // a leg that is wielded as a club
    {0x059, ItemKind::Quest},  // Horadric Malus .. Shaft of the Horadric Staff
    {0x05D, ItemKind::Weapon},
    {0x0AD, ItemKind::Quest}, // Khalim's Flail and Will
    {0x0AF, ItemKind::Armour},
    {0x0C5, ItemKind::Shield},
    {0x0CB, ItemKind::Armour},
    {0x0DB, ItemKind::Shield},
    {0x0DD, ItemKind::Armour},
    {0x0F3, ItemKind::Shield},
    {0x0F9, ItemKind::Armour},
    {0x109, ItemKind::Shield},
    {0x10B, ItemKind::Potion},
    {0x10C, ItemKind::Other}, // untranslated ids
    {0x110, ItemKind::Potion},
    {0x115, ItemKind::ScrollOrBook},
    {0x117, ItemKind::RingOrAmulet},
    {0x118, ItemKind::Quest},
    {0x119, ItemKind::RingOrAmulet},
    {0x11A, ItemKind::Other}, // gold
    {0x11B, ItemKind::Quest},
    {0x11D, ItemKind::Other}, // arrows, torch, bolts
    {0x120, ItemKind::ScrollOrBook},
    {0x122, ItemKind::Other}, // skeleton parts, key
    {0x12E, ItemKind::Quest},
    {0x12F, ItemKind::Potion},
    {0x130, ItemKind::Quest},
    {0x133, ItemKind::Other},
    {0x134, ItemKind::Quest},
    {0x137, ItemKind::ScrollOrBook},
    {0x138, ItemKind::Quest},
    {0x13B, ItemKind::Other}, // ear
    {0x13C, ItemKind::Gem},
    {0x15A, ItemKind::Potion},
    {0x164, ItemKind::Gem}, // skulls
    {FirstUnknownId, ItemKind::Other},
};

// A strict order is needed because itemKindOf stops at the first run that starts past the id.
// Starting at 0 makes sure every id below BaseTypeCount falls inside some run.
constexpr bool runsAscend()
{
    for (std::size_t i = 1; i < std::size(KindRuns); ++i)
        if (KindRuns[i].first <= KindRuns[i - 1].first)
            return false;
    // With no run at 0, ids below the first run would silently stay Other in itemKindOf.
    return KindRuns[0].first == 0;
}
static_assert(runsAscend());

} // namespace

// Keeps the kind of the last run that starts at or below the id. For 0x0C7 the walk passes the
// Shield run at 0x0C5, stops at 0x0CB and returns Shield. Ids at or past BaseTypeCount return
// Other without walking.
ItemKind itemKindOf(unsigned baseType)
{
    if (baseType >= BaseTypeCount)
        return ItemKind::Other;
    // The first run starts at 0, so this starting value is always overwritten for an id in range.
    ItemKind kind = ItemKind::Other;
    for (const KindRun& run : KindRuns) {
        // Runs ascend, so once one starts past the id, no later run can match.
        if (run.first > baseType)
            break;
        kind = run.kind;
    }
    return kind;
}

// The table is built once, on the first call, by a function-local static and then returned by
// reference. Each entry views KnownTexts or UnknownTexts, and both have static storage.
const std::array<std::string_view, BaseTypeCount>& baseTypeTexts()
{
    static const std::array<std::string_view, BaseTypeCount> table = [] {
        std::array<std::string_view, BaseTypeCount> t{};
        for (std::size_t id = 0; id < FirstUnknownId; ++id)
            t[id] = KnownTexts[id];
        for (std::size_t i = 0; i < UnknownCount; ++i)
            t[FirstUnknownId + i] = std::string_view(UnknownTexts[i].data(), UnknownTexts[i].size());
        return t;
    }();
    return table;
}

// With ignoreItemSizes every id gets 1x1. Otherwise sizes come from the texts, and any text
// without a usable ":RxC" end also gets 1x1, such as "Unknown (0x133)" and all generated texts.
ItemSizeTables buildItemSizeTables(bool ignoreItemSizes)
{
    ItemSizeTables sizes;
    const auto& texts = baseTypeTexts();
    for (std::size_t id = 0; id < BaseTypeCount; ++id) {
        std::uint32_t rows = 1;
        std::uint32_t columns = 1;
        const std::string_view text = texts[id];
        // Example: "Hand Axe (0x00):3x1" has its colon at index 15 and a size of 19. Since 18 <
        // 19, rows is the character at 16, '3', and columns the one at 18, '1', giving 3x1.
        const std::size_t colon = text.find(':');
        // Sized texts end ":RxC": rows is the digit after the colon, columns the one after the 'x'.
        if (!ignoreItemSizes && colon != std::string_view::npos && colon + 3 < text.size()) {
            // A digit character minus '0' gives its value, so '4' gives 4.
            rows = static_cast<std::uint32_t>(text[colon + 1] - '0');
            columns = static_cast<std::uint32_t>(text[colon + 3] - '0');
        }
        // Every id below BaseTypeCount gets an entry, so either table can be indexed by any id in
        // range.
        sizes.ItemTypeRows[id] = rows;
        sizes.ItemTypeColumns[id] = columns;
    }
    return sizes;
}

} // namespace quillet

namespace quillet {

// Built on the first call and shared after that. Callers that want every item 1x1 call
// buildItemSizeTables(true) themselves instead.
const ItemSizeTables& gameItemSizes()
{
    static const ItemSizeTables sizes = buildItemSizeTables(false);
    return sizes;
}

} // namespace quillet
