# Runs module_faces.cmake over the small tree in module_faces_cases/ (nested fee modules, a FACE
# file, a cycle, a relative path, core including a module) and checks it reports exactly the
# deviations planted there, and none of the allowed includes.
# Usage: cmake -DCHECK=<module_faces.cmake> -DCASES=<module_faces_cases> -P module_faces_selftest.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CASES} -P ${CHECK}
                RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE output_out)
string(APPEND output "${output_out}")
set(failures "")
if(result EQUAL 0)
  list(APPEND failures "la vérification passe sur un arbre fautif")
endif()
set(expected
    "app/features/frais/journal/FACE : « presentation/widgets/absent.h » n'existe pas"
    "app/features/frais/caisse/presentation/pages/caisse_page.cpp : inclut features/frais/data/frais_repository_impl.h, hors de la face publique du module frais\n"
    "app/features/frais/caisse/presentation/pages/caisse_page.cpp : inclut features/frais/journal/presentation/widgets/journal_table.h, hors de la face publique du module frais/journal\n"
    "app/features/eleves/presentation/widgets/eleve_card.cpp : inclusion par un chemin relatif"
    "module eleves : inclus en retour"
    "module classes : inclus en retour"
    "app/core/utils/outil.h : inclut un module de app/features"
    "7 écart(s)")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    list(APPEND failures "attendu : ${line}")
  endif()
endforeach()
if(failures)
  string(JOIN "\n" text ${failures})
  message(FATAL_ERROR "${text}\nSortie :\n${output}")
endif()
