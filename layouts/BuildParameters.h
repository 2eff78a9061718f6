#pragma once
// The two builds of the layout editor, the balance sheet (Balanco) and the income
// statement (Lumet), are one set of sources: everything they do apart is in this table.
// Each library is compiled with LAYOUTS_BALANCO or LAYOUTS_LUMET, which picks its column
// and the namespace of its classes (balanco:: or lumet::), so that both builds can live
// in one process without their class names meeting in the meta-type registry.

namespace layouts {

struct BuildParameters {
    const char* library;        // deliverable
    const char* progId;         // class it serves
    const char* classId;
    const char* windowCaption;  // layout window
    const char* headerTitle;    // Label6
    const char* tree1Caption;   // Label1, over TreeView1
    const char* tree2Caption;   // Label2, over TreeView2
    int type1;                  // line type of TreeView1
    int type2;                  // line type of TreeView2
    const char* prefix1;        // first letter of a root line of type1
    const char* prefix2;        // ... of type2
    const char* rootSegment;    // proposed second character of a new root line
    bool rootPictures;          // root lines drawn as folders (1, or 5 with a formula)
    const char* message5;       // a root's sub-code that is not one character
    bool upperSubCode;          // the sub-code is upper-cased when the focus leaves it

    // The tree of a line type: 1 for type1, 2 for any other type.
    int treeOf(int tipoId) const { return tipoId == type1 ? 1 : 2; }
    // The root prefix of a line type: prefix1 for type1, prefix2 for any other type.
    const char* prefixOf(int tipoId) const { return tipoId == type1 ? prefix1 : prefix2; }
};

inline constexpr BuildParameters kBalanco{
    "Balanco",
    "Balanco.General",
    "{D79A5FBB-6448-4D4F-A9BA-5B15C814E600}",
    "Balanço (Estrutura Contabilística)",
    "Balanço",
    "Activo",
    "Passivo + Capital Próprio",
    1,
    2,
    "A",
    "P",
    "1",
    true,
    "Tem de indicar apenas 1 algarismo numérico, ex: '1'",
    false,
};

inline constexpr BuildParameters kLumet{
    "Lumet",
    "ZUR_Lumet.General",
    "{51D7DE85-F9BE-43CC-A2E2-EE674873EEC2}",
    "Demonstração de Resultados (Estrutura Contabilística)",
    "Demonstração de Resultados",
    "Custos e Perdas",
    "Proveitos e Ganhos - Resultados",
    3,
    4,
    "C",
    "G",
    "A",
    false,
    "Tem de indicar apenas 1 algarismo ou letra, ex: 'A'",
    true,
};

}  // namespace layouts

#if defined(LAYOUTS_BALANCO)
#define LAYOUTS_NS balanco
namespace balanco {
inline constexpr const layouts::BuildParameters& Build = layouts::kBalanco;
}
#elif defined(LAYOUTS_LUMET)
#define LAYOUTS_NS lumet
namespace lumet {
inline constexpr const layouts::BuildParameters& Build = layouts::kLumet;
}
#endif
