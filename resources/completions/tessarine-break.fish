# fish completion for tessarine-break
complete -c tessarine-break -s h -l help -d 'Print the usage'
complete -c tessarine-break -l version -d 'Print the version'
complete -c tessarine-break -s W -l width -x -d 'Frame width in pixels'
complete -c tessarine-break -s H -l height -x -d 'Frame height in pixels'
complete -c tessarine-break -s o -l out -x -a '(__fish_complete_directories)' -d 'Destination directory'
complete -c tessarine-break -s p -l pattern -x -d 'Name pattern; its last run of # is the index'
complete -c tessarine-break -s s -l start -x -d 'First index'
complete -c tessarine-break -s n -l dry-run -d 'Print the frames and write nothing'
complete -c tessarine-break -s q -l quiet -d 'No progress bar and no summary'
complete -c tessarine-break -l offset -x -d 'Pixels before the first cell, X,Y'
complete -c tessarine-break -l gap -x -d 'Pixels between cells, X,Y'
complete -c tessarine-break -l grid -x -d 'Columns and rows, COLSxROWS'
complete -c tessarine-break -l order -x -a 'rows columns' -d "The cells' order"
complete -c tessarine-break -l partial -x -a 'drop keep' -d 'Cells the edge cuts'
complete -c tessarine-break -l skip-empty -d 'Skip empty cells (=#RRGGBB: the empty colour)'
complete -c tessarine-break -l skip-cells -x -d 'Leave these cells out, as 3,7-9'
complete -c tessarine-break -l keep-numbers -d "A frame keeps its cell's number"
complete -c tessarine-break -l detect -d 'Print the layout found'
complete -c tessarine-break -l guesses -x -d 'With --detect: how many guesses'
complete -c tessarine-break -l auto -d 'Cut with the layout found'
complete -c tessarine-break -l sprites -d 'Every sprite off the grid (=#RRGGBB: the background)'
complete -c tessarine-break -l merge -x -d 'Pieces this close are one sprite'
complete -c tessarine-break -l align -x -a 'bottom center top-left' -d 'Where a sprite sits in its frame'
complete -c tessarine-break -l format -x -a 'bmp png' -d "The frames' file format"
complete -c tessarine-break -l compression -x -a '0 1 2 3 4 5 6 7 8 9' -d 'zlib level of PNG frames'
complete -c tessarine-break -l atlas -r -F -d 'Write an engine file'
complete -c tessarine-break -l atlas-format -x -a 'json-hash json-array godot tiled libgdx starling' -d 'The format of the --atlas before it'
complete -c tessarine-break -l animation -x -d 'An animation of the atlas, NAME=LIST'
complete -c tessarine-break -l animations -x -a 'rows columns' -d 'An animation per row or column'
complete -c tessarine-break -l fps -x -d "The animations' frames per second"
complete -c tessarine-break -l sync -d 'Make every file durable'
complete -c tessarine-break -s r -l recursive -d "Take subfolders' sheets too"
complete -c tessarine-break -l json -d 'Print the run as JSON'
complete -c tessarine-break -l trim -d 'Cut each frame to its content (=#RRGGBB: the background)'
complete -c tessarine-break -l own-size -d 'With --sprites: each sprite at its own size'
complete -c tessarine-break -l dedupe -d 'Write a frame equal to an earlier one only once'
complete -c tessarine-break -l animate -r -F -d 'Write the frames as one animation (.png or .gif)'
complete -c tessarine-break -l gif-frames -d "An animated GIF's images as the frames"
