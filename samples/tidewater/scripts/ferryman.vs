# The ferryman: walks the quay, plays checkers in the tavern.
handler greet(who)
  # He only nods; the harbour answers for him.
  pass
endhandler

handler challenge()
  @12079("The ferryman sets out the checkers board.")
  return "a game of checkers"
endhandler

# At the bollard he turns to face the water.
handler endwalk()
  @turnactor("ferryman", 0)
endhandler

handler endturn()
  global ferryman
  ferryman = "waiting at the bollard"
endhandler
