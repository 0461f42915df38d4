#include "columns.h"

#include <algorithm>

namespace segra::io::columns {

namespace {

// Shop words of the languages the lists come in (English, German, French,
// Italian, Spanish, Dutch). Words shared by two columns across languages
// (French "nombre" is a count, Spanish "nombre" a name) are left out: a wrong
// guess would read numbers as labels.
const std::vector<const char*> kLengthNames = {"length", "len", "length_mm", "Länge", "Laenge",
                                               "longueur", "lunghezza", "longitud", "largo", "lengte"};
const std::vector<const char*> kQuantityNames = {
    "quantity", "qty", "count", "pcs", "pieces", "amount", "Anzahl", "Menge", "Stück", "Stueck", "Stk",
    "Stückzahl", "Stueckzahl", "quantité", "qté", "quantità", "qtà", "pezzi", "cantidad", "unidades",
    "aantal", "stuks"};
// In order of preference when a file has more than one (see LabelRank).
const std::vector<const char*> kLabelNames = {
    "label", "mark", "part", "repère", "etichetta", "etiqueta", "name", "Name", "nom", "nome", "naam",
    "description", "Bezeichnung", "Beschreibung", "désignation", "libellé", "descrizione", "descripción",
    "omschrijving"};
const std::vector<const char*> kAngleNames = {"angle", "Winkel", "angolo", "ángulo", "hoek"};
const std::vector<const char*> kAngle1Names = {"angle1", "left", "Winkel1", "Winkel links", "links",
                                               "angle gauche", "gauche", "angolo1", "sinistro",
                                               "ángulo1", "izquierdo", "hoek1"};
const std::vector<const char*> kAngle2Names = {"angle2", "right", "Winkel2", "Winkel rechts", "rechts",
                                               "angle droit", "droit", "angolo2", "destro",
                                               "ángulo2", "derecho", "hoek2"};
const std::vector<const char*> kGroupNames = {"group", "Gruppe", "groupe", "gruppo", "grupo", "groep"};
const std::vector<const char*> kValueNames = {"value", "Wert", "valeur", "valore", "valor", "waarde"};
const std::vector<const char*> kCostNames = {"cost", "price", "Kosten", "Preis", "coût", "prix",
                                             "costo", "prezzo", "coste", "precio", "prijs"};
// A profile in another colour is other stock: a colour column joins the
// material's name ("Frame 70 white"), or names the material alone.
const std::vector<const char*> kMaterialNames = {"material", "profile", "article", "item", "Profil", "Artikel",
                                                 "matériau", "profilé", "materiale", "profilo", "articolo",
                                                 "perfil", "artículo", "materiaal", "profiel"};
const std::vector<const char*> kColourNames = {"colour", "color", "Farbe", "couleur", "colore", "kleur"};
// What a piece is cut for: the window, position or customer's job it leaves with.
const std::vector<const char*> kOrderNames = {
    "order", "window", "position", "job", "customer", "Auftrag", "Fenster", "Kunde", "commande",
    "fenêtre", "client", "ordine", "finestra", "posizione", "cliente", "pedido", "ventana", "posición",
    "raam", "positie", "klant"};

// The ASCII letters of U+00C0 to U+00FF (UTF-8 C3 80 to C3 BF), "" where
// none fits (× and ÷).
constexpr const char* kLatin1Letters[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "y"};

}  // namespace

const std::vector<Column>& PieceColumns() {
  static const std::vector<Column> columns = {
      {"length", kLengthNames}, {"quantity", kQuantityNames}, {"angle", kAngleNames},
      {"angle1", kAngle1Names}, {"angle2", kAngle2Names},     {"label", kLabelNames},
      {"group", kGroupNames},   {"value", kValueNames},     {"material", kMaterialNames},
      {"colour", kColourNames}, {"order", kOrderNames},
  };
  return columns;
}

const std::vector<Column>& StockColumns() {
  static const std::vector<Column> columns = {
      {"length", kLengthNames}, {"quantity", kQuantityNames}, {"cost", kCostNames},
      {"group", kGroupNames},   {"label", kLabelNames},       {"material", kMaterialNames},
      {"colour", kColourNames},
  };
  return columns;
}

std::string Key(std::string_view header) {
  std::string key;
  for (size_t i = 0; i < header.size(); ++i) {
    const auto c = static_cast<unsigned char>(header[i]);
    if (c == 0xC3 && i + 1 < header.size() && (static_cast<unsigned char>(header[i + 1]) & 0xC0) == 0x80) {
      key += kLatin1Letters[static_cast<unsigned char>(header[++i]) & 0x3F];
    } else if (c != ' ' && c != '\t') {
      key += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
    }
  }
  // A unit in brackets at the end says nothing about the column: "Länge [mm]".
  if (!key.empty() && (key.back() == ')' || key.back() == ']')) {
    const size_t open = key.find_last_of(key.back() == ')' ? '(' : '[');
    if (open != std::string::npos && open > 0) key.resize(open);
  }
  while (!key.empty() && (key.back() == '.' || key.back() == ':')) key.pop_back();
  return key;
}

const Column* Find(const std::vector<Column>& columns, std::string_view header) {
  const std::string key = Key(header);
  if (key.empty()) return nullptr;
  for (const Column& c : columns)
    for (const char* n : c.names)
      if (key == Key(n)) return &c;
  return nullptr;
}

int LabelRank(std::string_view header) {
  const std::string key = Key(header);
  for (size_t k = 0; k < kLabelNames.size(); ++k)
    if (key == Key(kLabelNames[k])) return static_cast<int>(k);
  return -1;
}

std::string NamesOf(const std::vector<Column>& columns, std::string_view column) {
  std::string out;
  std::vector<std::string> seen;
  for (const Column& c : columns) {
    if (column != c.column) continue;
    for (const char* n : c.names) {
      if (std::find(seen.begin(), seen.end(), Key(n)) != seen.end()) continue;  // "name" and "Name"
      seen.push_back(Key(n));
      out += (out.empty() ? "" : ", ") + std::string(n);
    }
  }
  return out;
}

std::string ColumnList(const std::vector<Column>& columns) {
  std::string out;
  for (const Column& c : columns) out += (out.empty() ? "" : ", ") + std::string(c.column);
  return out;
}

}  // namespace segra::io::columns
